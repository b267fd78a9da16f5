#include "../shell/MainFixture.h"
#include "TestRunner.h"

#include "term/frmInput.h"

#include <QTest>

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
};
TW_REGISTER_TEST(PatternWiringTest)
#include "PatternWiringTest.moc"
