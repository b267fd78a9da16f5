#include "../app/MainFixture.h"
#include "TestRunner.h"

#include "automation/Triggers.h"
#include "net/Connection.h"
#include "term/DisplayText.h"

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
        Output::DisplayText(QStringLiteral("gam"));
        QCOMPARE(readFor(mud, 300), QByteArray());
        // Three completed lines in one call, in order.
        Output::DisplayText(QStringLiteral("ma\r\nbeta\r\nalpha\r\nbet"));
        QByteArray got;
        QTRY_VERIFY((got += mud.client->readAll()).size() >= 12);
        QCOMPARE(got, QByteArray("three\rtwo\rone\r"));
        QCOMPARE(App().LineBuffer, QStringLiteral("bet"));
    }
};

TW_REGISTER_TEST(TriggerFeedTest)
#include "TriggerFeedTest.moc"
