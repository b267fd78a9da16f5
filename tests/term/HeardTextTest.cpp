#include "../shell/MainFixture.h"
#include "TestRunner.h"
#include "net/Session.h"

#include "term/Announcer.h"
#include "term/GameText.h"

// Announcing while nobody listens: what a long session sends through the receiving road leaves
// nothing behind that grows with it.
class HeardTextTest : public QObject {
    Q_OBJECT

private slots:
    void cleanup() { Announcer::SetEnabled(false); }

    void aLongSessionKeepsNothing()
    {
        MainFixture f;
        LoopbackMud mud;
        QVERIFY(f.connectTo(mud));
        Announcer::SetEnabled(true);
        QByteArray chunk;
        for (int i = 0; i < 1000; ++i)
            chunk += "The corridor goes on and on, line " + QByteArray::number(i) + ".\r\n";
        for (int round = 0; round < 100; ++round) {  // 100,000 lines, each chunk taken in before the next
            const QString last = QStringLiteral("round %1 ends.").arg(round);
            mud.send(chunk + last.toLatin1() + "\r\n");
            QTRY_VERIFY_WITH_TIMEOUT(MainFixture::viewText().endsWith(last + u'\n'), 60000);
            QVERIFY(Announcer::Pending() <= Announcer::FloodLines);
            QVERIFY(Announcer::LiveNotes() <= Announcer::KeptNotes);
        }
        mud.send("the end\r\n");
        QTRY_VERIFY_WITH_TIMEOUT(MainFixture::viewText().endsWith(QStringLiteral("the end\n")), 60000);
        QVERIFY(Announcer::Pending() <= Announcer::FloodLines);
        QCOMPARE(GameText::OpenLineLength(Sessions::Current()), 0);

        // A line that never ends is held only up to its bound, and spoken in pieces.
        const QByteArray endless(GameText::OpenLineMax - 1, 'x');
        for (int round = 0; round < 3; ++round)
            mud.send(endless);
        mud.send("END");
        QTRY_VERIFY_WITH_TIMEOUT(MainFixture::viewText().endsWith(QStringLiteral("xEND")), 60000);
        QVERIFY(GameText::OpenLineLength(Sessions::Current()) < GameText::OpenLineMax);
        QVERIFY(Announcer::Pending() <= Announcer::FloodLines);
        QTRY_COMPARE_WITH_TIMEOUT(GameText::OpenLineLength(Sessions::Current()), 0, 10000);  // the prompt wait spoke the rest
    }
};

TW_REGISTER_TEST(HeardTextTest)
#include "HeardTextTest.moc"
