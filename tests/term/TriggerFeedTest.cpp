#include "../shell/MainFixture.h"
#include "TestRunner.h"
#include "net/Session.h"

#include "automation/Triggers.h"
#include "net/Connection.h"
#include "term/DisplayText.h"
#include "term/GameText.h"

// Completed lines reach the trigger matching; seen at the MUD through the triggers' replies.
class TriggerFeedTest : public QObject {
    Q_OBJECT

    static QByteArray readFor(LoopbackMud &mud, int ms)
    {
        QByteArray got;
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < ms) {
            QTest::qWait(20);
            got += mud.client->readAll();
        }
        return got;
    }

private slots:
    void linesReachTheTriggersInOrder()
    {
        MainFixture f;
        LoopbackMud mud;
        App().MacroSets[0].Triggers = {TriggerEntry{QStringLiteral("alpha"), QStringLiteral("one")},
                                       TriggerEntry{QStringLiteral("beta"), QStringLiteral("two")},
                                       TriggerEntry{QStringLiteral("gamma"), QStringLiteral("three")}};
        QVERIFY(f.connectTo(mud));
        // No line end yet: nothing reaches the triggers.
        GameText::Show(Sessions::Current(), QStringLiteral("gam"));
        QCOMPARE(readFor(mud, 300), QByteArray());
        // Three completed lines in one call, in order.
        GameText::Show(Sessions::Current(), QStringLiteral("ma\r\nbeta\r\nalpha\r\nbet"));
        QByteArray got;
        QTRY_VERIFY((got += mud.client->readAll()).size() >= 12);
        QCOMPARE(got, QByteArray("three\rtwo\rone\r"));
        QCOMPARE(Sessions::Current().LineBuffer, QStringLiteral("bet"));
    }

    // Each line reaches the matching with its line end and on its own: a trigger that ends in a line
    // feed fires, one that spans two lines never does.
    void eachLineWithItsLineEnd()
    {
        MainFixture f;
        LoopbackMud mud;
        App().MacroSets[0].Triggers = {TriggerEntry{QStringLiteral("dies\n"), QStringLiteral("loot")},
                                       TriggerEntry{QStringLiteral("north\nsouth"), QStringLiteral("never")},
                                       TriggerEntry{QStringLiteral("sentinel"), QStringLiteral("end")}};
        QVERIFY(f.connectTo(mud));
        GameText::Show(Sessions::Current(), QStringLiteral("The orc dies\r\nThe orc dies again\r\nnorth\r\nsouth\r\nThe rat di"));
        GameText::Show(Sessions::Current(), QStringLiteral("es\r\nsentinel\r\n"));
        QByteArray got;
        QTRY_VERIFY((got += mud.client->readAll()).endsWith("end\r"));
        QCOMPARE(got, QByteArray("loot\rloot\rend\r"));
    }

    // An endless line keeps at most about 64 KB for the matching; when it ends, its last 64 KB are matched.
    void longLineMatchedFromItsEnd()
    {
        MainFixture f;
        LoopbackMud mud;
        App().MacroSets[0].Triggers = {TriggerEntry{QStringLiteral("START"), QStringLiteral("early")},
                                       TriggerEntry{QStringLiteral("NEAR"), QStringLiteral("near")},
                                       TriggerEntry{QStringLiteral("END"), QStringLiteral("late")}};
        QVERIFY(f.connectTo(mud));
        GameText::Show(Sessions::Current(), QStringLiteral("START"));
        const QString piece(1000, u'x');
        qsizetype longest = 0;
        for (int i = 0; i < 300; ++i) {
            GameText::Show(Sessions::Current(), i == 299 ? QStringLiteral("NEAR") + piece : piece);
            longest = std::max(longest, Sessions::Current().LineBuffer.size());
        }
        QVERIFY(longest <= 2 * 64 * 1024);
        GameText::Show(Sessions::Current(), QStringLiteral("END\r\n"));
        QByteArray got;
        QTRY_VERIFY((got += mud.client->readAll()).endsWith("late\r"));
        QCOMPARE(got, QByteArray("near\rlate\r"));
        QVERIFY(Sessions::Current().LineBuffer.isEmpty());
    }

    // Lines completed inside one text, with or without CRs, among them one longer than the cap: each is
    // matched on its own with its LF, the long one from its last 64 KB.
    void linesInsideOneText_data()
    {
        QTest::addColumn<QString>("lineEnd");
        QTest::newRow("CR LF") << QStringLiteral("\r\n");
        QTest::newRow("LF") << QStringLiteral("\n");
        QTest::newRow("LF CR") << QStringLiteral("\n\r");
    }
    void linesInsideOneText()
    {
        QFETCH(QString, lineEnd);
        MainFixture f;
        LoopbackMud mud;
        App().MacroSets[0].Triggers = {TriggerEntry{QStringLiteral("START"), QStringLiteral("early")},
                                       TriggerEntry{QStringLiteral("END\n"), QStringLiteral("late")},
                                       TriggerEntry{QStringLiteral("rat\n"), QStringLiteral("rat")},
                                       TriggerEntry{QStringLiteral("sentinel"), QStringLiteral("end")}};
        QVERIFY(f.connectTo(mud));
        const QString longLine = QStringLiteral("START") + QString(70000, u'x') + QStringLiteral("END");
        GameText::Show(Sessions::Current(), QStringLiteral("a rat") + lineEnd + longLine + lineEnd + QStringLiteral("rat")
                            + lineEnd + QStringLiteral("sentinel") + lineEnd + QStringLiteral("tail"));
        QByteArray got;
        QTRY_VERIFY((got += mud.client->readAll()).endsWith("end\r"));
        QCOMPARE(got, QByteArray("rat\rlate\rrat\rend\r"));
        QCOMPARE(Sessions::Current().LineBuffer, QStringLiteral("tail"));
    }
};

TW_REGISTER_TEST(TriggerFeedTest)
#include "TriggerFeedTest.moc"
