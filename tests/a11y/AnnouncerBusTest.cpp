#include "../shell/MainFixture.h"
#include "TestRunner.h"
#include "net/Session.h"

#include "app/MacroSet.h"
#include "config/Convert.h"
#include "config/MRegistry.h"
#include "term/Announcer.h"
#include "term/FindBar.h"
#include "term/GameText.h"
#include "app/WindowOwner.h"

#include <QAccessible>
#include <QApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QCheckBox>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenuBar>
#include <QProcess>
#include <QPushButton>
#include <limits>

// Received lines reach an AT-SPI listener on the accessibility bus as notifications that show
// themselves, each named with its line, while the focus stays in the input line.
class AnnouncerBusTest : public QObject {
    Q_OBJECT

    QProcess m_listener;
    QByteArray m_buffer;
    QStringList m_notes;  // texts of the notifications the listener saw showing, in order
    QStringList m_noteParents;  // the role of each one's parent
    QStringList m_noteNames;    // and its own name
    struct Event {
        QString type;
        int detail = 0;
        QString role;
        QString name;
    };
    std::vector<Event> m_events;  // every event the listener saw, in order
    bool m_ready = false;
    int m_marker = 0;
    qsizetype m_seen = 0;  // m_notes up to here were taken by a marker

    void readListener()
    {
        m_buffer += m_listener.readAllStandardOutput();
        qsizetype end;
        while ((end = m_buffer.indexOf('\n')) >= 0) {
            const QByteArray line = m_buffer.left(end);
            m_buffer.remove(0, end + 1);
            if (line == "READY")
                m_ready = true;
            const QJsonArray e = QJsonDocument::fromJson(line).array();
            if (e.size() != 6)
                continue;
            const QString type = e[0].toString();
            m_events.push_back({type, e[1].toInt(), e[2].toString(), e[3].toString()});
            if (type == QLatin1String("object:state-changed:showing") && e[1].toInt() == 1 &&
                e[2].toString() == QLatin1String("notification")) {
                m_notes << e[3].toString();
                m_noteParents << e[4].toString();
                m_noteNames << e[5].toString();
            }
        }
    }

    // Announces a marker line and waits until the listener has it: everything announced before has
    // arrived too. Returns what arrived since the last marker, without the markers.
    QStringList throughMarker()
    {
        // The marker must not share a gathering with the lines before it, or it could push one out.
        if (!QTest::qWaitFor([] { return Announcer::Pending() == 0; }, 30000))
            return {QStringLiteral("lines never left")};
        const QString marker = QStringLiteral("marker %1").arg(++m_marker);
        Announcer::Announce(marker);
        if (!QTest::qWaitFor([&] { return m_notes.contains(marker); }, 30000))
            return {QStringLiteral("marker never arrived")};
        const qsizetype at = m_notes.indexOf(marker);
        const QStringList since = m_notes.mid(m_seen, at - m_seen);
        m_seen = at + 1;
        return since;
    }

    static bool inputHasFocus()
    {
        frmInput *in = frmInput::Existing();
        QWidget *f = QApplication::focusWidget();
        return in && f && (f == in->cboInput || f == in->cboInput->lineEdit());
    }

    // A screen reader's process in this very session.
    static Announcer::Process readerHere()
    {
        Announcer::Process p = Announcer::ThisProcess();
        p.Id = 1;
        p.Name = QStringLiteral("orca");
        return p;
    }

    static bool setScreenReaderFlag(bool on)
    {
        QDBusMessage set = QDBusMessage::createMethodCall(QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
                                                          QStringLiteral("org.freedesktop.DBus.Properties"),
                                                          QStringLiteral("Set"));
        set << QStringLiteral("org.a11y.Status") << QStringLiteral("ScreenReaderEnabled")
            << QVariant::fromValue(QDBusVariant(on));
        return QDBusConnection::sessionBus().call(set).type() == QDBusMessage::ReplyMessage;
    }

private slots:
    void initTestCase()
    {
        // The bridge comes up once it has reached the accessibility bus.
        QVERIFY2(QTest::qWaitFor([] { return QAccessible::isActive(); }, 30000),
                 "Qt's accessibility bridge did not come up on this bus");
        connect(&m_listener, &QProcess::readyReadStandardOutput, this, &AnnouncerBusTest::readListener);
        m_listener.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_listener.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral(TW_A11Y_LISTENER), QStringLiteral("--parents")});
        QVERIFY(m_listener.waitForStarted(30000));
        QVERIFY(QTest::qWaitFor([&] { return m_ready || m_listener.state() != QProcess::Running; }, 30000));
        QCOMPARE(m_listener.state(), QProcess::Running);
        // These tests follow what reaches the bus; the voice's pace has a test of its own.
        Announcer::SetSpeechPace(0);
        // The bridge learns of the new listener through the registry: announce until it passes events on.
        Announcer::SetEnabled(true);
        QVERIFY2(QTest::qWaitFor([&] {
                     if (Announcer::Pending() == 0)
                         Announcer::Announce(QStringLiteral("probe"));
                     return m_notes.contains(QStringLiteral("probe"));
                 }, 30000),
                 "the listener never saw a notification");
        throughMarker();
    }
    void cleanupTestCase()
    {
        Announcer::SetEnabled(false);
        m_listener.kill();
        m_listener.waitForFinished(10000);
    }
    void init()
    {
        Announcer::SetEnabled(true);
        throughMarker();  // what the test before said is not this one's
    }

    void linesArriveWhileTyping_data()
    {
        QTest::addColumn<QStringList>("texts");
        QTest::addColumn<QStringList>("announced");
        QTest::newRow("one line") << QStringList{"You see a troll."} << QStringList{"You see a troll."};
        QTest::newRow("line ends dropped") << QStringList{"North.\r\n", "South.\n"} << QStringList{"North.", "South."};
        QTest::newRow("several lines in one text")
            << QStringList{"one\r\ntwo\r\nthree"} << QStringList{"one", "two", "three"};
        QTest::newRow("blank lines are not spoken")
            << QStringList{"", "\r\n", "   ", "a\r\n\r\nb"} << QStringList{"a", "b"};
        QTest::newRow("prompt without line end") << QStringList{"HP:100 SP:50> "} << QStringList{"HP:100 SP:50> "};
        QTest::newRow("bytes above 127") << QStringList{QString::fromLatin1("caf\xe9 \xa3 5")}
                                         << QStringList{QString::fromLatin1("caf\xe9 \xa3 5")};
        QStringList burst;
        for (int i = 1; i <= Announcer::FloodLines; ++i)
            burst << QStringLiteral("room line %1").arg(i);
        QTest::newRow("a burst that fits is spoken whole") << burst << burst;
    }
    void linesArriveWhileTyping()
    {
        QFETCH(QStringList, texts);
        QFETCH(QStringList, announced);
        MainFixture f;
        f.open();
        Announcer::SetEnabled(true);  // the frame's load follows the screen reader flag, off here
        frmInput::Instance().FocusInput();
        QTRY_VERIFY_WITH_TIMEOUT(inputHasFocus(), 10000);
        QTest::keyClicks(frmInput::Instance().cboInput, QStringLiteral("lo"));
        for (const QString &t : texts)
            Announcer::Announce(t);
        QCOMPARE(throughMarker(), announced);
        QVERIFY(inputHasFocus());
        QCOMPARE(frmInput::Instance().Text(), QStringLiteral("lo"));
    }

    // What a loopback MUD sends, through the program's own receiving road: every line, a prompt that
    // waits for input, a trigger's command and the client's own lines, while the player types.
    void serverLinesAreAnnounced()
    {
        MainFixture f;
        LoopbackMud mud;
        App().MacroSets = {MacroSet{}};
        App().CurrentMacroSet = 0;
        // A trigger's send is heard as the commands that go out, not as its raw action.
        App().MacroSets[0].Triggers = {TriggerEntry{QStringLiteral("troll"), QStringLiteral("flee;say bye")}};
        QVERIFY(f.connectTo(mud));
        App().EscChar = QStringLiteral(";");
        frmMain &m = *frmMain::Existing();
        QVERIFY(!m.mnuAnnounce->isChecked());  // no screen reader runs here
        m.mnuAnnounce->trigger();
        QVERIFY(Announcer::Enabled());
        frmInput::Instance().FocusInput();
        QTRY_VERIFY_WITH_TIMEOUT(inputHasFocus(), 10000);
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("lo"));
        throughMarker();

        QStringList expected;
        QByteArray room;
        for (int i = 1; i <= 12; ++i) {
            room += "A path leads on, mile " + QByteArray::number(i) + ".\r\n";
            expected << QStringLiteral("A path leads on, mile %1.").arg(i);
        }
        mud.send(room);
        QTRY_VERIFY_WITH_TIMEOUT(MainFixture::viewText().endsWith(QStringLiteral("mile 12.\n")), 10000);
        QCOMPARE(throughMarker(), expected);

        mud.send("You see a troll.\r\n");
        QTRY_VERIFY_WITH_TIMEOUT(mud.client->bytesAvailable() >= 13, 10000);
        QCOMPARE(mud.client->readAll(), QByteArray("flee\rsay bye\r"));
        QCOMPARE(throughMarker(), (QStringList{QStringLiteral("You see a troll."), QStringLiteral("flee"), QStringLiteral("say bye")}));

        // A prompt is spoken once no more text follows; the rest of its line later is a line of its own.
        mud.send("HP:10> ");
        QTRY_VERIFY_WITH_TIMEOUT(m_notes.mid(m_seen).contains(QStringLiteral("HP:10> ")), 10000);
        // A line in two writes, close together, is spoken whole.
        mud.send("You feel better.\r\nSplit ");
        mud.send("line.\r\n");
        QTRY_VERIFY_WITH_TIMEOUT(MainFixture::viewText().endsWith(QStringLiteral("Split line.\n")), 10000);
        QCOMPARE(throughMarker(), (QStringList{QStringLiteral("HP:10> "), QStringLiteral("You feel better."),
                                               QStringLiteral("Split line.")}));

        mud.send("Goodbye.\r\n");
        mud.client->disconnectFromHost();
        QTRY_VERIFY_WITH_TIMEOUT(!Sessions::Current().IsConnected, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(m_notes.mid(m_seen).contains(QStringLiteral("Connection Closed")), 10000);
        QCOMPARE(throughMarker(), (QStringList{QStringLiteral("Goodbye."), QStringLiteral("Connection Closed")}));
        QCOMPARE(frmInput::Instance().Text(), QStringLiteral("lo"));

        // Switched off by the item: the next session's lines are not spoken.
        m.mnuAnnounce->trigger();
        QVERIFY(!Announcer::Enabled());
        QCOMPARE(MRegistry::GetSetting(QStringLiteral("TWClient"), QStringLiteral("Settings"), QStringLiteral("AnnounceText"), QString()),
                 QStringLiteral("False"));
        frmOutput::Instance().WriteDirect(QStringLiteral("unheard\r\n"));
        Announcer::SetEnabled(true);
        QCOMPARE(throughMarker(), QStringList());
    }

    // A steady stream while the player types: every line is announced, and the output view, which
    // has no focus, does not flood the bus with events of its own (a screen reader that gets too many
    // events from a program drops its notifications).
    void steadyStreamDoesNotFlood()
    {
        MainFixture f;
        // Trimmed as it goes, so that deletes come too.
        MRegistry::SaveSetting(QStringLiteral("TWClient"), QStringLiteral("Settings"), QStringLiteral("OutputLimit"), QStringLiteral("30 lines"));
        LoopbackMud mud;
        QVERIFY(f.connectTo(mud));
        Announcer::SetEnabled(true);
        frmInput::Instance().FocusInput();
        QTRY_VERIFY_WITH_TIMEOUT(inputHasFocus(), 10000);
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("lo"));
        throughMarker();
        const size_t from = m_events.size();
        constexpr int lines = 120;  // three seconds at 40 lines a second
        QStringList expected;
        int sent = 0;
        QTimer pace;
        pace.setInterval(25);
        connect(&pace, &QTimer::timeout, this, [&] {
            if (sent == lines)
                return pace.stop();
            ++sent;
            expected << QStringLiteral("The orc hits you, blow %1.").arg(sent);
            mud.send(expected.back().toLatin1() + "\r\n");
        });
        pace.start();
        QTRY_VERIFY_WITH_TIMEOUT(MainFixture::viewText().endsWith(QStringLiteral("blow %1.\n").arg(lines)), 30000);
        QVERIFY(!MainFixture::viewText().contains(QStringLiteral("blow 1.")));
        QCOMPARE(throughMarker(), expected);
        QStringList others;
        for (size_t i = from; i < m_events.size(); ++i)
            if (m_events[i].role != QLatin1String("notification"))
                others << m_events[i].type + QStringLiteral(" ") + m_events[i].role + QStringLiteral(" ") + m_events[i].name;
        QVERIFY2(others.size() <= lines / 10, qPrintable(QStringLiteral("%1 events for %2 lines, such as %3")
                                                             .arg(others.size()).arg(lines).arg(others.mid(0, 12).join(u'|'))));
        QVERIFY(inputHasFocus());

        // The view read with the focus tells of itself as before.
        const size_t reading = m_events.size();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_F6);
        QTRY_VERIFY_WITH_TIMEOUT(QApplication::focusWidget() == frmOutput::Instance().rtfOutPut, 10000);
        mud.send("The orc flees.\r\n");
        auto seen = [&](const char *type) {
            for (size_t i = reading; i < m_events.size(); ++i)
                if (m_events[i].type == QLatin1String(type) && m_events[i].name == QLatin1String("Game output"))
                    return true;
            return false;
        };
        QTRY_VERIFY_WITH_TIMEOUT(seen("object:state-changed:focused"), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(seen("object:text-changed:insert"), 10000);
        MRegistry::SaveSetting(QStringLiteral("TWClient"), QStringLiteral("Settings"), QStringLiteral("OutputLimit"), QStringLiteral("15000"));
    }

    // A screen reader stops speaking at every key, so lines wait while the player types, and come
    // once the typing pauses; a player who types on and on hears them after the hold's bound.
    // A command takes longer to type than a moment: lines that come while it is typed wait for the
    // typing to stop (a screen reader cuts what it speaks at the next key), for as long as a command
    // takes, not only three seconds of it.
    void linesWaitForACommandBeingTyped()
    {
        MainFixture f;
        f.open();
        Announcer::SetEnabled(true);
        frmInput::Instance().FocusInput();
        QTRY_VERIFY_WITH_TIMEOUT(inputHasFocus(), 10000);
        throughMarker();
        Announcer::SetTypingPause(60000);  // only the hold's bound lets them go while keys come
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_S);
        Announcer::Announce(QStringLiteral("Bob says: are you there?"));
        for (int i = 0; i < 20; ++i) {  // four seconds of typing
            QTest::qWait(200);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_A);
        }
        QTest::qWait(500);
        QVERIFY2(!m_notes.mid(m_seen).contains(QStringLiteral("Bob says: are you there?")), "said while the keys came");
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        Announcer::SetTypingPause();
        QCOMPARE(throughMarker(), QStringList{QStringLiteral("Bob says: are you there?")});
    }

    void linesWaitWhileThePlayerTypes()
    {
        MainFixture f;
        f.open();
        Announcer::SetEnabled(true);
        frmInput::Instance().FocusInput();
        QTRY_VERIFY_WITH_TIMEOUT(inputHasFocus(), 10000);
        throughMarker();
        Announcer::SetTypingPause(60000, 60000);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_L);
        const QStringList lines{QStringLiteral("The orc arrives."), QStringLiteral("The orc leaves.")};
        for (const QString &line : lines)
            Announcer::Announce(line);
        QTest::qWait(1000);  // ten gatherings
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_O);
        QVERIFY(!m_notes.mid(m_seen).contains(lines.front()));
        QCOMPARE(Announcer::Pending(), 2);
        Announcer::SetTypingPause(50, 60000);  // the player stops typing
        QCOMPARE(throughMarker(), lines);

        Announcer::SetTypingPause(60000, 300);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_K);
        Announcer::Announce(QStringLiteral("A bell rings."));
        QTRY_VERIFY_WITH_TIMEOUT(m_notes.mid(m_seen).contains(QStringLiteral("A bell rings.")), 10000);
        throughMarker();
        QTRY_COMPARE_WITH_TIMEOUT(frmInput::Instance().Text(), QStringLiteral("lok"), 10000);

        // Enter ends the typing: what answers the command is not held.
        Announcer::SetTypingPause(60000, 60000);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        Announcer::Announce(QStringLiteral("You see nothing special."));
        QCOMPARE(throughMarker(), QStringList{QStringLiteral("You see nothing special.")});
        Announcer::SetTypingPause();
    }

    // A screen reader speaks all it is handed, one after the other: a stream faster than a voice is
    // said only as fast as the voice speaks, as its newest lines, and the connection's end is heard
    // soon after the stream stops, not after all of it.
    void streamIsSaidAtTheVoicesPace()
    {
        MainFixture f;
        LoopbackMud mud;
        QVERIFY(f.connectTo(mud));
        Announcer::SetEnabled(true);
        frmInput::Instance().FocusInput();
        QTRY_VERIFY_WITH_TIMEOUT(inputHasFocus(), 10000);
        throughMarker();
        Announcer::SetSpeechPace();
        const qsizetype from = m_notes.size();
        constexpr int lines = 400;  // ten seconds at 40 lines a second
        constexpr int later = 200;  // lines after this one are counted against the time they had
        int sent = 0;
        QElapsedTimer clock;
        clock.start();
        qint64 laterSent = 0;
        QTimer pace;
        pace.setInterval(25);
        connect(&pace, &QTimer::timeout, this, [&] {
            if (sent == lines) {
                pace.stop();
                mud.client->disconnectFromHost();
                return;
            }
            mud.send(QStringLiteral("Hit %1.\r\n").arg(++sent).toLatin1());
            if (sent == later)
                laterSent = clock.elapsed();
        });
        pace.start();
        QTRY_VERIFY_WITH_TIMEOUT(m_notes.mid(from).join(u'|').contains(QStringLiteral("Connection Closed")), 60000);
        const qint64 took = clock.elapsed();
        const QStringList said = m_notes.mid(from);
        Announcer::SetSpeechPace(0);
        QVERIFY2(said.back().startsWith(QStringLiteral("Connection Closed")), qPrintable(said.join(u'|')));
        // The first gathering is said whole (a burst, at most FloodLines); after it, lines are said
        // as fast as the voice speaks them, each reckoned at its length.
        int last = 0;
        qint64 shortest = std::numeric_limits<qint64>::max();
        qint64 longest = 0;
        qint64 laterSpeaking = 0;
        for (const QString &line : said.mid(0, said.size() - 1)) {
            QVERIFY2(line.startsWith(QStringLiteral("Hit ")), qPrintable(line));
            const int n = line.mid(4).chopped(1).toInt();
            QVERIFY2(n > last, qPrintable(said.join(u'|')));  // in order, none twice
            last = n;
            const qint64 speaking = qint64(line.size()) * 1000 / Announcer::SpokenCharsPerSecond;
            shortest = qMin(shortest, speaking);
            longest = qMax(longest, speaking);
            if (n > later)
                laterSpeaking += speaking;
        }
        QVERIFY2(said.size() > 2, qPrintable(said.join(u'|')));
        const qint64 bound = Announcer::FloodLines + (took + Announcer::StreamAheadMs) / shortest + 1;
        QVERIFY2(said.size() - 1 <= bound, qPrintable(QStringLiteral("%1 lines said in %2 ms: %3")
                                                          .arg(said.size() - 1).arg(took).arg(said.join(u'|'))));
        // Well into the stream, what is said fits in the time it had, what the voice may have ahead
        // and a line over each way.
        QVERIFY2(laterSpeaking <= took - laterSent + Announcer::StreamAheadMs + 2 * longest,
                 qPrintable(QStringLiteral("%1 ms of speech after line %2 in %3 ms: %4")
                                .arg(laterSpeaking).arg(later).arg(took - laterSent).arg(said.join(u'|'))));
    }

    // Talk is slower than a voice can fall behind: five lines of another player, one every 0.6 s, are
    // all said, though each takes the voice longer than the wait for the next.
    void talkIsSaidWhole()
    {
        MainFixture f;
        LoopbackMud mud;
        QVERIFY(f.connectTo(mud));
        Announcer::SetEnabled(true);
        frmInput::Instance().FocusInput();
        QTRY_VERIFY_WITH_TIMEOUT(inputHasFocus(), 10000);
        throughMarker();
        Announcer::SetSpeechPace();
        QStringList expected;
        QTimer pace;
        pace.setInterval(600);
        connect(&pace, &QTimer::timeout, this, [&] {
            expected << QStringLiteral("Bob says: line %1 while you listen.").arg(expected.size() + 1);
            mud.send(expected.back().toLatin1() + "\r\n");
            if (expected.size() == 5)
                pace.stop();
        });
        pace.start();
        QTRY_VERIFY_WITH_TIMEOUT(m_notes.contains(QStringLiteral("Bob says: line 5 while you listen.")), 60000);
        Announcer::SetSpeechPace(0);
        QCOMPARE(throughMarker(), expected);
    }

    // Alt+1 to Alt+9 in the input line read the recent lines, announcing on or off, the focus staying
    // there: Alt+1 the newest, the same key again a line further back; another key starts anew. An
    // Alt macro of the digit wins.
    void reviewKeysReadRecentLines()
    {
        MainFixture f;
        f.open();
        App().MacroSets = {MacroSet{}};
        App().CurrentMacroSet = 0;
        App().MacroSets[0].AltKey['7'] = QStringLiteral("say seven");
        Announcer::SetEnabled(false);
        for (int i = 1; i <= 12; ++i)
            GameText::Show(Sessions::Current(), QStringLiteral("Line %1 of the fight.\r\n").arg(i) + (i == 6 ? QStringLiteral("\r\n   \r\n") : QString()));
        GameText::Show(Sessions::Current(), QStringLiteral("HP:20> "));
        frmInput::Instance().FocusInput();
        QTRY_VERIFY_WITH_TIMEOUT(inputHasFocus(), 10000);
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("k"));
        auto review = [&](int key, Qt::KeyboardModifiers mods = Qt::AltModifier) {
            const qsizetype before = m_notes.size();
            QTest::keyClick(QApplication::focusWidget(), Qt::Key(key), mods);
            if (!QTest::qWaitFor([&] { return m_notes.size() > before; }, 10000))
                return QStringLiteral("nothing said");
            return m_notes.back();
        };
        QCOMPARE(review(Qt::Key_1), QStringLiteral("HP:20> "));
        QCOMPARE(review(Qt::Key_2), QStringLiteral("Line 12 of the fight."));
        QCOMPARE(review(Qt::Key_4), QStringLiteral("Line 10 of the fight."));
        QCOMPARE(review(Qt::Key_4), QStringLiteral("Line 9 of the fight."));
        QCOMPARE(review(Qt::Key_4), QStringLiteral("Line 8 of the fight."));
        QCOMPARE(review(Qt::Key_4), QStringLiteral("Line 7 of the fight."));
        QCOMPARE(review(Qt::Key_4), QStringLiteral("Line 6 of the fight."));  // blank lines are passed over
        QCOMPARE(review(Qt::Key_9), QStringLiteral("Line 5 of the fight."));
        GameText::Show(Sessions::Current(), QStringLiteral("\r\nThe orc dies.\r\n"));
        QCOMPARE(review(Qt::Key_9), QStringLiteral("Line 4 of the fight."));  // still from where it began
        QCOMPARE(review(Qt::Key_1), QStringLiteral("The orc dies."));
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("i"));
        QCOMPARE(review(Qt::Key_1), QStringLiteral("The orc dies."));
        QVERIFY(inputHasFocus());
        QTRY_COMPARE_WITH_TIMEOUT(frmInput::Instance().Text(), QStringLiteral("ki"), 10000);

        // The digit's macro, not a review; without Alt the digit is typed.
        const qsizetype said = m_notes.size();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_7, Qt::AltModifier);
        QTRY_COMPARE_WITH_TIMEOUT(frmInput::Instance().Text(), QStringLiteral("say seven"), 10000);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_3);
        QTRY_COMPARE_WITH_TIMEOUT(frmInput::Instance().Text(), QStringLiteral("say seven3"), 10000);
        QCOMPARE(review(Qt::Key_1), QStringLiteral("The orc dies."));
        QCOMPARE(m_notes.size(), said + 1);
        App().MacroSets = {MacroSet{}};
    }

    // F6 after the find bar: the view is the last thing that tells of its focus, once its window is
    // active, so the reader's arrows read it.
    void readingAfterTheFindBar()
    {
        MainFixture f;
        f.open();
        Announcer::SetEnabled(true);
        // Enough that a match opens the scroll-back pane.
        for (int i = 1; i <= 300; ++i)
            GameText::Show(Sessions::Current(), QStringLiteral("The hall, part %1.\r\n").arg(i));
        frmInput::Instance().FocusInput();
        QTRY_VERIFY_WITH_TIMEOUT(inputHasFocus(), 10000);
        frmOutput &out = frmOutput::Instance();
        for (int round = 0; round < 2; ++round) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_F, Qt::ControlModifier);
            QTRY_VERIFY_WITH_TIMEOUT(QApplication::focusWidget() == out.findBar->txtFind, 10000);
            QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("part 2"));
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            QTRY_VERIFY_WITH_TIMEOUT(App().ScrolledBack, 10000);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
            QTRY_VERIFY_WITH_TIMEOUT(inputHasFocus(), 10000);
            throughMarker();
            const size_t from = m_events.size();
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_F6);
            QTRY_VERIFY_WITH_TIMEOUT(QApplication::focusWidget() == out.rtfOutPut, 10000);
            QTest::qWait(200);  // what the window's activation brings
            throughMarker();
            QString last;
            for (size_t i = from; i < m_events.size(); ++i)
                if (m_events[i].type == QLatin1String("object:state-changed:focused") && m_events[i].detail == 1)
                    last = m_events[i].role + u' ' + m_events[i].name;
            QCOMPARE(last, QStringLiteral("text Game output"));
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_F6);
            QTRY_VERIFY_WITH_TIMEOUT(inputHasFocus(), 10000);
        }
        // The bridge hands a key to the program once the bus has seen it: the last key's release
        // arrives before the test ends.
        throughMarker();
    }

    // The find bar: its field is named, its toggles and buttons are reached with Tab, and what a
    // find finds is said (the line it stopped at, or "No match") while the keyboard stays in the bar.
    // Keys go round the accessibility bus before the widgets get them, and a shortcut's key does not
    // go round: with the Alt key let go before it, the menu bar saw Alt go down and up alone, took
    // the keyboard, and the next letters chose its menus.
    void altKeysLeaveTheMenuBarAlone_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<bool>("altFirst");  // Alt is let go before the other key
        QTest::newRow("shortcut, Alt let go first") << int(Qt::Key_U) << true;
        QTest::newRow("shortcut, its key let go first") << int(Qt::Key_U) << false;
        QTest::newRow("review key, Alt let go first") << int(Qt::Key_1) << true;
    }
    void altKeysLeaveTheMenuBarAlone()
    {
        QFETCH(int, key);
        QFETCH(bool, altFirst);
        MainFixture f;
        f.open();
        GameText::Show(Sessions::Current(), QStringLiteral("The hall is quiet.\r\n"));
        frmInput::Instance().FocusInput();
        QTRY_VERIFY_WITH_TIMEOUT(inputHasFocus(), 10000);
        auto *frame = qobject_cast<QMainWindow *>(WindowOwner::Frame());
        QVERIFY(frame && frame->menuBar());
        QMenuBar *bar = frame->menuBar();
        QTest::keyPress(QApplication::focusWidget(), Qt::Key_Alt, Qt::AltModifier);
        QTest::keyPress(QApplication::focusWidget(), Qt::Key(key), Qt::AltModifier);
        if (altFirst) {
            QTest::keyRelease(QApplication::focusWidget(), Qt::Key_Alt, Qt::AltModifier);
            QTest::keyRelease(QApplication::focusWidget(), Qt::Key(key));
        } else {
            QTest::keyRelease(QApplication::focusWidget(), Qt::Key(key), Qt::AltModifier);
            QTest::keyRelease(QApplication::focusWidget(), Qt::Key_Alt, Qt::AltModifier);
        }
        // A letter after them comes back after them, so once it is typed, they have all arrived.
        QWidget *typed = QApplication::focusWidget();
        QVERIFY(typed && typed != bar);
        QLineEdit *edit = qobject_cast<QLineEdit *>(typed);
        if (!edit)
            if (auto *box = qobject_cast<QComboBox *>(typed))
                edit = box->lineEdit();
        QVERIFY(edit);
        edit->end(false);
        QTest::keyClick(typed, Qt::Key_Z);
        QTRY_VERIFY_WITH_TIMEOUT(edit->text().endsWith(u'z'), 10000);
        QCOMPARE(bar->activeAction(), nullptr);
        QVERIFY(QApplication::focusWidget() != bar);
        QCOMPARE(QApplication::focusWidget(), typed);
        // A menu still opens with its own key.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_F, Qt::AltModifier);
        QTRY_VERIFY_WITH_TIMEOUT(bar->activeAction() && bar->activeAction()->menu() &&
                                     bar->activeAction()->menu()->isVisible(), 10000);
        QMenu *menu = bar->activeAction()->menu();
        QTest::keyClick(menu, Qt::Key_Escape);
        QTRY_VERIFY_WITH_TIMEOUT(!menu->isVisible(), 10000);
        if (QApplication::focusWidget() == bar)
            QTest::keyClick(bar, Qt::Key_Escape);
        // The keys still going round reach their widgets before the window goes.
        QTRY_COMPARE_WITH_TIMEOUT(QApplication::focusWidget(), typed, 10000);
        QTest::keyClick(typed, Qt::Key_Q);
        QTRY_VERIFY_WITH_TIMEOUT(edit->text().endsWith(u'q'), 10000);
    }

    void findResultsAreSaid()
    {
        MainFixture f;
        f.open();
        Announcer::SetEnabled(false);  // said as an answer to the key, announcing on or off
        for (int i = 1; i <= 5; ++i)
            GameText::Show(Sessions::Current(), QStringLiteral("The hall, part %1.\r\n").arg(i));
        frmInput::Instance().FocusInput();
        QTRY_VERIFY_WITH_TIMEOUT(inputHasFocus(), 10000);
        FindBar &bar = *frmOutput::Instance().findBar;
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_F, Qt::ControlModifier);
        QTRY_VERIFY_WITH_TIMEOUT(QApplication::focusWidget() == bar.txtFind, 10000);
        QCOMPARE(QAccessible::queryAccessibleInterface(bar.txtFind)->text(QAccessible::Name), QStringLiteral("Find"));
        auto said = [&](int key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
            const qsizetype before = m_notes.size();
            QTest::keyClick(QApplication::focusWidget(), Qt::Key(key), mods);
            if (!QTest::qWaitFor([&] { return m_notes.size() > before; }, 10000))
                return QStringLiteral("nothing said");
            return m_notes.back();
        };
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("part 2"));
        QCOMPARE(said(Qt::Key_Return), QStringLiteral("The hall, part 2."));
        QCOMPARE(said(Qt::Key_F3), QStringLiteral("The hall, part 2."));  // the only one, found again round the end
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("dragon"));
        QCOMPARE(said(Qt::Key_Return), QStringLiteral("No match"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("hall"));
        QCOMPARE(said(Qt::Key_Return), QStringLiteral("The hall, part 5."));
        QCOMPARE(said(Qt::Key_F3), QStringLiteral("The hall, part 4."));
        QCOMPARE(said(Qt::Key_F3, Qt::ShiftModifier), QStringLiteral("The hall, part 5."));
        QVERIFY(QApplication::focusWidget() == bar.txtFind);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QTRY_VERIFY_WITH_TIMEOUT(QApplication::focusWidget() == bar.chkCase, 10000);
        for (QWidget *w : {static_cast<QWidget *>(bar.chkRegex), static_cast<QWidget *>(bar.cmdUp),
                           static_cast<QWidget *>(bar.cmdDown), static_cast<QWidget *>(bar.cmdClose)})
            QVERIFY(w->focusPolicy() & Qt::TabFocus);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QTRY_VERIFY_WITH_TIMEOUT(inputHasFocus(), 10000);
        QVERIFY(!bar.isVisible());
    }

    // A line's note hangs under the frame's status bar (read there without the word "notification"
    // before it) and holds the line in a label (what a reader speaks, shows in braille and keeps in its
    // list of notifications); the note itself has no name to speak twice.
    void notesHangUnderTheStatusBar()
    {
        MainFixture f;
        f.open();
        Announcer::SetEnabled(true);  // the frame's load follows the screen reader flag, off here
        throughMarker();
        Announcer::Announce(QStringLiteral("A bell rings."));
        QCOMPARE(throughMarker(), QStringList{QStringLiteral("A bell rings.")});
        const qsizetype at = m_notes.lastIndexOf(QStringLiteral("A bell rings."));
        QCOMPARE(m_noteParents.at(at), QStringLiteral("status bar"));
        QCOMPARE(m_noteNames.at(at), QString());
    }

    // A trigger's "do not announce": its line is shown but reaches no notification; the lines around it do.
    void quietTriggerLinesAreNotAnnounced()
    {
        MainFixture f;
        LoopbackMud mud;
        App().MacroSets = {MacroSet{}};
        App().CurrentMacroSet = 0;
        TriggerEntry quiet{QStringLiteral("* says '*'"), QString()};
        quiet.Options.Kind = PatternKind::Wildcard;
        quiet.Options.Quiet = true;
        App().MacroSets[0].Triggers = {quiet};
        QVERIFY(f.connectTo(mud));
        Announcer::SetEnabled(true);
        throughMarker();
        mud.send("A bell rings.\r\nAnn says 'hi'\r\nThe door opens.\r\n");
        QTRY_VERIFY_WITH_TIMEOUT(MainFixture::viewText().endsWith(QStringLiteral("Ann says 'hi'\nThe door opens.\n")), 10000);
        QCOMPARE(throughMarker(), (QStringList{QStringLiteral("A bell rings."), QStringLiteral("The door opens.")}));
    }

    // A prompt that comes again after every command unchanged is spoken once; a changed one again.
    void promptsAreSpokenWhenTheyChange()
    {
        MainFixture f;
        LoopbackMud mud;
        QVERIFY(f.connectTo(mud));
        Announcer::SetEnabled(true);
        throughMarker();
        auto after = [&](const QByteArray &text) {
            mud.send(text);
            if (!QTest::qWaitFor([&] { return MainFixture::viewText().endsWith(QString::fromLatin1(text).remove(u'\r').right(12)); }, 10000))
                return QStringList{QStringLiteral("text never shown")};
            if (!QTest::qWaitFor([] { return GameText::OpenLineLength(Sessions::Current()) == 0; }, 10000))
                return QStringList{QStringLiteral("prompt never taken")};
            return throughMarker();
        };
        QCOMPARE(after("HP:10> "), QStringList{QStringLiteral("HP:10> ")});
        QCOMPARE(after("\r\nYou rest.\r\nHP:10> "), QStringList{QStringLiteral("You rest.")});
        QCOMPARE(after("\r\nYou rest more.\r\nHP:10> "), QStringList{QStringLiteral("You rest more.")});
        QCOMPARE(after("\r\nOuch.\r\nHP:9> "), (QStringList{QStringLiteral("Ouch."), QStringLiteral("HP:9> ")}));
        QCOMPARE(after("\r\nYou heal.\r\nHP:10> "), (QStringList{QStringLiteral("You heal."), QStringLiteral("HP:10> ")}));
    }

    // Ctrl+Shift+P reads the connection panels out, announcing on or off, the focus staying in the
    // input line: the time connected while connected, the time the last connection lasted after it.
    // Each panel is named with its title and its value.
    void panelsAreReadOnRequest_data()
    {
        QTest::addColumn<bool>("connected");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("time");
        QTest::addColumn<QStringList>("said");
        QTest::newRow("connected") << true << QStringLiteral("Connected to: Loop") << QStringLiteral("Connected 0:00:05")
                                   << QStringList{QStringLiteral("Connection status: Connected to: Loop"),
                                                  QStringLiteral("Time connected: 0:00:05")};
        QTest::newRow("disconnected") << false << QString() << QStringLiteral("Connected 0:01:34")
                                      << QStringList{QStringLiteral("Connection status: not connected"),
                                                     QStringLiteral("The last connection lasted 0:01:34")};
        QTest::newRow("never connected") << false << QString() << QString()
                                         << QStringList{QStringLiteral("Connection status: not connected")};
    }
    void panelsAreReadOnRequest()
    {
        QFETCH(bool, connected);
        QFETCH(QString, status);
        QFETCH(QString, time);
        QFETCH(QStringList, said);
        MainFixture f;
        frmMain &m = f.open();
        Announcer::SetEnabled(true);
        throughMarker();
        Announcer::SetEnabled(false);
        m.SetPanelText(1, status);
        m.SetPanelText(2, time);
        Sessions::Current().IsConnected = connected;
        frmInput::Instance().FocusInput();
        QTRY_VERIFY_WITH_TIMEOUT(inputHasFocus(), 10000);
        const qsizetype before = m_notes.size();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_P, Qt::ControlModifier | Qt::ShiftModifier);
        QTRY_VERIFY_WITH_TIMEOUT(m_notes.size() >= before + said.size(), 10000);
        Sessions::Current().IsConnected = false;
        QCOMPARE(m_notes.mid(before), said);
        QVERIFY(inputHasFocus());
        QCOMPARE(frmInput::Instance().Text(), QString());
        const QString shownTime = time.isEmpty() ? QStringLiteral("Time connected") : QStringLiteral("Time connected: ") + time.mid(10);
        QCOMPARE(QAccessible::queryAccessibleInterface(m.Panel(2))->text(QAccessible::Name), shownTime);
        QCOMPARE(QAccessible::queryAccessibleInterface(m.Panel(4))->text(QAccessible::Name),
                 QStringLiteral("Time: ") + m.PanelText(4));
        Announcer::SetEnabled(true);
        QCOMPARE(throughMarker(), said);
    }

    // The item starts as the stored choice, or on while a screen reader runs when none is stored: one
    // the bus tells of, or one whose process runs in this session without telling it.
    void announceItemStartsFromTheStore_data()
    {
        QTest::addColumn<bool>("running");
        QTest::addColumn<bool>("process");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("on");
        QTest::newRow("screen reader, nothing stored") << true << false << QString() << true;
        QTest::newRow("no screen reader, nothing stored") << false << false << QString() << false;
        QTest::newRow("screen reader, stored off") << true << false << QStringLiteral("False") << false;
        QTest::newRow("no screen reader, stored on") << false << false << QStringLiteral("True") << true;
        QTest::newRow("a reader's process in this session") << false << true << QString() << true;
    }
    void announceItemStartsFromTheStore()
    {
        QFETCH(bool, running);
        QFETCH(bool, process);
        QFETCH(QString, stored);
        QFETCH(bool, on);
        MainFixture f;
        QVERIFY(setScreenReaderFlag(running));
        Announcer::SetProcessSource([process] { return process ? std::vector{readerHere()} : std::vector<Announcer::Process>{}; });
        if (!stored.isEmpty())
            MRegistry::SaveSetting(QStringLiteral("TWClient"), QStringLiteral("Settings"), QStringLiteral("AnnounceText"), stored);
        frmMain &m = f.load();
        setScreenReaderFlag(false);
        Announcer::SetProcessSource({});
        QCOMPARE(m.mnuAnnounce->isChecked(), on);
        QCOMPARE(Announcer::Enabled(), on);
    }

    // A flood is spoken as its last lines, and nothing the module holds grows with the text.
    void floodKeepsItsLastLines()
    {
        QStringList last;
        for (int round = 0; round < 4; ++round) {
            for (int i = 1; i <= 25000; ++i) {
                const QString line = QStringLiteral("flood %1 line %2").arg(round).arg(i);
                Announcer::Announce(line);
                if (i > 25000 - Announcer::FloodLines)
                    last << line;
            }
            QVERIFY(Announcer::Pending() <= Announcer::FloodLines);
            QTRY_COMPARE_WITH_TIMEOUT(Announcer::Pending(), 0, 30000);
            QVERIFY(Announcer::LiveNotes() <= Announcer::KeptNotes);
        }
        QCOMPARE(throughMarker(), last);
    }

    void switchedOffSaysNothing()
    {
        Announcer::Announce(QStringLiteral("waiting"));
        Announcer::SetEnabled(false);
        Announcer::Announce(QStringLiteral("while off"));
        QCOMPARE(Announcer::Pending(), 0);
        Announcer::SetEnabled(true);
        Announcer::Announce(QStringLiteral("on again"));
        QCOMPARE(throughMarker(), QStringList{QStringLiteral("on again")});
    }

    void screenReaderFlagIsRead_data()
    {
        QTest::addColumn<bool>("running");
        QTest::newRow("screen reader running") << true;
        QTest::newRow("no screen reader") << false;
    }
    void screenReaderFlagIsRead()
    {
        QFETCH(bool, running);
        QVERIFY(setScreenReaderFlag(running));
        // Whatever else runs on the machine: a reader of another desktop, none of this one.
        Announcer::Process elsewhere = readerHere();
        elsewhere.Display = elsewhere.Display + QStringLiteral("9");
        elsewhere.SessionBus = QStringLiteral("unix:path=/tmp/another-bus");
        elsewhere.DesktopSession = elsewhere.LoginSession = QString();
        Announcer::SetProcessSource([elsewhere] { return std::vector{elsewhere}; });
        const bool seen = Announcer::ScreenReaderRunning();
        setScreenReaderFlag(false);
        Announcer::SetProcessSource({});
        QCOMPARE(seen, running);
    }
};

TW_REGISTER_TEST(AnnouncerBusTest)
#include "AnnouncerBusTest.moc"
