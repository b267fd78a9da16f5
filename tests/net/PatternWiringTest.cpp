#include "../shell/MainFixture.h"
#include "TestRunner.h"
#include "net/Session.h"

#include "automation/Timers.h"
#include "automation/Triggers.h"
#include "config/MRegistry.h"
#include "term/Announcer.h"
#include "term/SessionLog.h"
#include "term/Speech.h"
#include "term/frmInput.h"

#include <QDir>
#include <QFile>
#include <QTest>
#include <QTimer>

namespace {
TriggerEntry trigger(PatternKind kind, const QString &pattern, const QString &react = QString())
{
    TriggerEntry e{pattern, react};
    e.Options.Kind = kind;
    return e;
}

// The colour (view layout) and background of each stretch of the view from `from` on: "text|colour|back".
QStringList looks(qint64 from)
{
    QStringList out;
    const OutputModel &m = frmOutput::Instance().Model();
    m.ForEachRun(from, m.End(), [&](QStringView text, int format) {
        const OutputFormat &f = m.Format(format);
        out << QStringLiteral("%1|%2|%3")
                   .arg(text.toString(), QString::number(f.Colour, 16),
                        f.Style.Attributes & OutputStyle::HasBackground ? QString::number(f.Style.Background, 16) : QString());
    });
    return out;
}
}

// Pattern triggers and aliases on the program's own road: text from a MUD on 127.0.0.1 through the
// socket, the dispatcher and the view to the triggers; a line typed in the input window through the
// aliases to the MUD.
class PatternWiringTest : public QObject {
    Q_OBJECT

    static bool receives(LoopbackMud &mud, QByteArray &got, const QByteArray &ending)
    {
        return QTest::qWaitFor(
            [&] {
                got += mud.client->readAll();
                return got.endsWith(ending);
            },
            20000);
    }

private slots:
    void capturesReachTheMud()
    {
        MainFixture f;
        LoopbackMud mud;
        App().EscChar = QStringLiteral(";");
        TriggerEntry wildcard{QStringLiteral("* tells you '*'"), QStringLiteral("reply %1 got %2")};
        wildcard.Options.Kind = PatternKind::Wildcard;
        TriggerEntry regex{QStringLiteral("^(\\w+) gives you (?<n>\\d+) coins"), QStringLiteral("thank %1;count %<n>")};
        regex.Options.Kind = PatternKind::Regex;
        App().MacroSets[0].Triggers = {wildcard, regex};
        AliasEntry kill{QStringLiteral("k *"), QStringLiteral("kill %1"), true};
        kill.Options.Kind = PatternKind::Wildcard;
        App().MacroSets[0].Aliases = {kill};
        QVERIFY(f.connectTo(mud));

        // The line comes in pieces, with colour in the middle of a capture.
        mud.send("Bob tells you '\x1b[1;33mhel");
        mud.send("lo\x1b[0m'\r\nAnn gives you 30 coins.\r\n");
        QByteArray got;
        QVERIFY2(receives(mud, got, "count 30\r"), got.constData());
        QCOMPARE(got, QByteArray("reply Bob got hello\rthank Ann\rcount 30\r"));

        frmInput &in = frmInput::Instance();
        in.SetText(QStringLiteral("k orc"));
        QTest::keyClick(in.cboInput, Qt::Key_Return);
        got.clear();
        QVERIFY2(receives(mud, got, "kill orc\r"), got.constData());
        QCOMPARE(got, QByteArray("kill orc\r"));
    }

    // Gagged, coloured and substituted lines as the view, the log and the screen reader get them; a
    // line that comes in pieces is changed whole, and the lines after a gagged one are not lost.
    void changedLinesEverywhere()
    {
        MainFixture f;
        f.load().mnuAutoLog->trigger();
        Announcer::SetEnabled(true);
        LoopbackMud mud;
        TriggerEntry gag = trigger(PatternKind::Text, QStringLiteral("spam"));
        gag.Options.Gag = true;
        TriggerEntry paint = trigger(PatternKind::Wildcard, QStringLiteral("The * hits you"), QStringLiteral("flee"));
        paint.Options.HighlightFore = QStringLiteral("#ff00ff");
        paint.Options.HighlightBack = QStringLiteral("#000080");
        TriggerEntry sub = trigger(PatternKind::Regex, QStringLiteral("(\\d+) gold"));
        sub.Options.Substitute = true;
        sub.Options.SubstituteText = QStringLiteral("<%1 coins>");
        App().MacroSets[0].Triggers = {gag, paint, sub};
        QVERIFY(f.connectTo(mud));
        QVERIFY(SessionLogging::Current(Sessions::Current()));
        const qint64 from = frmOutput::Instance().Model().End();
        // The reader's notes are counted once nothing waits; the newest KeptNotes of them stay.
        QTRY_COMPARE_WITH_TIMEOUT(Announcer::Pending(), 0, 20000);
        const int heard = Announcer::LiveNotes();

        mud.send("one\r\nspa");
        QTest::qWait(50);
        mud.send("m and eggs\r\nThe \x1b[1;32morc\x1b[0m hits you\r\nYou get 12 gold.\r\nend\r\n");
        QByteArray got;
        QVERIFY2(receives(mud, got, "flee\r"), got.constData());
        QTRY_VERIFY_WITH_TIMEOUT(MainFixture::viewText().endsWith(QStringLiteral("end\n")), 20000);
        const QString shown = frmOutput::Instance().Model().TextFrom(from);
        QCOMPARE(shown, QStringLiteral("one\nThe orc hits you\nYou get <12 coins>.\nend\n"));
        const QStringList l = looks(from);
        // The whole match painted over the server's own colour of "orc"; the rest keeps its colours.
        QVERIFY2(l.contains(QStringLiteral("The orc hits you|ff00ff|800000")) && l.first().startsWith(QStringLiteral("one\n|")),
                 qPrintable(l.join(u" / ")));
        // The four lines shown and the command the trigger sent: the gagged line is not read out.
        QTRY_COMPARE_WITH_TIMEOUT(Announcer::Pending(), 0, 20000);
        QCOMPARE(Announcer::LiveNotes(), std::min(heard + 5, Announcer::KeptNotes));

        frmMain::Instance().mnuDisconnect->trigger();
        QTRY_VERIFY(!SessionLogging::Current(Sessions::Current()));
        const QStringList logs = QDir(f.app.path(QStringLiteral("Loop/logs"))).entryList({QStringLiteral("*.txt")}, QDir::Files);
        QCOMPARE(logs.size(), 1);
        QFile log(f.app.path(QStringLiteral("Loop/logs/")) + logs[0]);
        QVERIFY(log.open(QIODevice::ReadOnly));
        const QByteArray text = log.readAll();
        QVERIFY2(text.contains("one\r\nThe orc hits you\r\nYou get <12 coins>.\r\nend\r\n") && !text.contains("spam"),
                 text.constData());
        Announcer::SetEnabled(false);
    }

    // A trigger that keeps its line from being read out: the line is shown and logged as it came, the
    // lines around it are spoken, it is not. A line that comes in pieces and a prompt that a go-ahead
    // ends are kept quiet whole.
    void quietLinesAreShownNotSpoken_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QByteArrayList>("sent");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QStringList>("spoken");
        QTest::newRow("text") << int(PatternKind::Text) << QStringLiteral("says")
                              << QByteArrayList{"You rest.\r\nAnn says 'hi'\r\nYou stand.\r\nend\r\n"}
                              << QStringLiteral("You rest.\nAnn says 'hi'\nYou stand.\nend\n")
                              << QStringList{"You rest.", "You stand.", "end"};
        QTest::newRow("regular expression, line in pieces")
            << int(PatternKind::Regex) << QStringLiteral("^\\w+ says")
            << QByteArrayList{"You rest.\r\nAnn sa", "ys 'hi'\r\nBob says 'yo'\r\nend\r\n"}
            << QStringLiteral("You rest.\nAnn says 'hi'\nBob says 'yo'\nend\n") << QStringList{"You rest.", "end"};
        QTest::newRow("prompt") << int(PatternKind::Wildcard) << QStringLiteral("HP:*>*")
                                << QByteArrayList{"You rest.\r\nHP:10> \xff\xf9", "\r\nend\r\n"}
                                << QStringLiteral("You rest.\nHP:10> \nend\n") << QStringList{"You rest.", "end"};
    }
    void quietLinesAreShownNotSpoken()
    {
        QFETCH(int, kind);
        QFETCH(QString, pattern);
        QFETCH(QByteArrayList, sent);
        QFETCH(QString, shown);
        QFETCH(QStringList, spoken);
        MainFixture f;
        f.load().mnuAutoLog->trigger();
        QStringList handed;
        Speech::SetOutput([&](const QString &line) {
            handed << line;
            QTimer::singleShot(0, [] { Speech::LineEnded(); });
        });
        Speech::SetEnabled(true);
        LoopbackMud mud;
        TriggerEntry quiet = trigger(PatternKind(kind), pattern);
        quiet.Options.Quiet = true;
        App().MacroSets[0].Triggers = {quiet};
        QVERIFY(f.connectTo(mud));
        QTRY_VERIFY_WITH_TIMEOUT(!Speech::Speaking() && Speech::Waiting() == 0, 20000);
        handed.clear();
        const qint64 from = frmOutput::Instance().Model().End();
        for (const QByteArray &piece : sent) {
            mud.send(piece);
            QTest::qWait(50);  // taken in as a piece of its own
        }
        QTRY_VERIFY_WITH_TIMEOUT(handed.contains(QStringLiteral("end")), 20000);
        QCOMPARE(frmOutput::Instance().Model().TextFrom(from), shown);
        QCOMPARE(handed, spoken);
        QCOMPARE(mud.client->readAll(), QByteArray());  // nothing to send: an empty action sends no line

        frmMain::Instance().mnuDisconnect->trigger();
        QTRY_VERIFY(!SessionLogging::Current(Sessions::Current()));
        const QStringList logs = QDir(f.app.path(QStringLiteral("Loop/logs"))).entryList({QStringLiteral("*.txt")}, QDir::Files);
        QCOMPARE(logs.size(), 1);
        QFile log(f.app.path(QStringLiteral("Loop/logs/")) + logs[0]);
        QVERIFY(log.open(QIODevice::ReadOnly));
        const QByteArray text = log.readAll();
        QVERIFY2(text.contains(shown.toLatin1().replace("\n", "\r\n")), text.constData());
        Speech::SetOutput({});
        Speech::SetEnabled(false);
    }

    // "Show Gagged Lines" shows them all the same; a prompt that no line end follows is held only for a
    // moment, then shown changed as its line.
    void showGaggedAndHeldPrompt()
    {
        MainFixture f;
        LoopbackMud mud;
        TriggerEntry gag = trigger(PatternKind::Wildcard, QStringLiteral("*spam*"));
        gag.Options.Gag = true;
        App().MacroSets[0].Triggers = {gag};
        QVERIFY(f.connectTo(mud));
        f.load().mnuGagged->trigger();
        QVERIFY(Macros::ShowGaggedLines());
        mud.send("spam 1\r\n");
        QTRY_VERIFY_WITH_TIMEOUT(MainFixture::viewText().endsWith(QStringLiteral("spam 1\n")), 20000);
        f.load().mnuGagged->trigger();
        QVERIFY(!Macros::ShowGaggedLines());
        mud.send("spam 2\r\nHP 10> ");
        QTRY_VERIFY_WITH_TIMEOUT(MainFixture::viewText().endsWith(QStringLiteral("spam 1\nHP 10> ")), 20000);
        mud.send("look\r\nspam 3\r\nok\r\n");
        QTRY_VERIFY_WITH_TIMEOUT(MainFixture::viewText().endsWith(QStringLiteral("spam 1\nHP 10> look\nok\n")), 20000);
    }

    // A group switched by a typed command: with no prefix set the line goes to the game as it is; with
    // one, it switches the group's triggers and aliases and nothing is sent.
    void groupsByTypedCommand()
    {
        MainFixture f;
        LoopbackMud mud;
        TriggerEntry chat = trigger(PatternKind::Wildcard, QStringLiteral("* says *"), QStringLiteral("nod %1"));
        chat.Options.Group = QStringLiteral("chat");
        App().MacroSets[0].Triggers = {chat};
        AliasEntry hi{QStringLiteral("hi"), QStringLiteral("say hello"), true};
        hi.Options.Group = QStringLiteral("chat");
        App().MacroSets[0].Aliases = {hi};
        QVERIFY(f.connectTo(mud));
        frmInput &in = frmInput::Instance();
        auto enter = [&](const QString &text) {
            in.SetText(text);
            QTest::keyClick(in.cboInput, Qt::Key_Return);
        };
        enter(QStringLiteral("#group chat off"));
        QByteArray got;
        QVERIFY2(receives(mud, got, "#group chat off\r"), got.constData());

        MRegistry::SaveSetting(QStringLiteral("TWClient"), QStringLiteral("Settings"), QStringLiteral("GroupCommandPrefix"),
                               QStringLiteral("#"));
        enter(QStringLiteral("#group chat off"));
        QTRY_VERIFY_WITH_TIMEOUT(MainFixture::viewText().contains(QStringLiteral("Group chat is off.")), 20000);
        QCOMPARE(App().MacroSets[0].DisabledGroups, QStringList{"chat"});
        mud.send("Bob says hi\r\n");
        QTRY_VERIFY_WITH_TIMEOUT(MainFixture::viewText().contains(QStringLiteral("Bob says hi")), 20000);
        enter(QStringLiteral("hi"));
        got.clear();
        QVERIFY2(receives(mud, got, "hi\r"), got.constData());
        QCOMPARE(got, QByteArray("hi\r"));  // neither the trigger nor the alias of the group
        enter(QStringLiteral("#group chat on"));
        mud.send("Ann says hi\r\n");
        got.clear();
        QVERIFY2(receives(mud, got, "nod Ann\r"), got.constData());
        enter(QStringLiteral("hi"));
        QVERIFY2(receives(mud, got, "say hello\r"), got.constData());
        QCOMPARE(got, QByteArray("nod Ann\rsay hello\r"));
    }

    // Timers run only while connected: once after their time, or every so often, each connection
    // afresh; a timer of a group switched off sends nothing.
    void timersOnlyWhileConnected()
    {
        MainFixture f;
        LoopbackMud mud;
        App().MacroSets[0].Timers = {TimerEntry{QStringLiteral("tick"), 1, true, {}},
                                     TimerEntry{QStringLiteral("once"), 1, false, {}},
                                     TimerEntry{QStringLiteral("muted"), 1, true, QStringLiteral("quiet")}};
        App().MacroSets[0].DisabledGroups = {QStringLiteral("quiet")};
        QTest::qWait(1500);  // not connected: nothing runs
        QVERIFY(f.connectTo(mud));
        QVERIFY(Macros::TimerSecondsLeft(Sessions::Current(), 0) >= 0 && Macros::TimerSecondsLeft(Sessions::Current(), 0) <= 1);
        QByteArray got;
        QVERIFY2(receives(mud, got, "tick\rtick\r"), got.constData());
        QCOMPARE(got.count("once\r"), 1);
        QVERIFY(!got.contains("muted"));
        QVERIFY(got.startsWith("tick\ronce\r") || got.startsWith("once\rtick\r"));
        frmMain::Instance().mnuDisconnect->trigger();
        QTRY_VERIFY_WITH_TIMEOUT(!Sessions::Current().IsConnected, 20000);
        QCOMPARE(Macros::TimerSecondsLeft(Sessions::Current(), 0), -1);
    }
};
TW_REGISTER_TEST(PatternWiringTest)
#include "PatternWiringTest.moc"
