#include "../shell/MainFixture.h"
#include "TestRunner.h"

#include "app/Globals.h"
#include "config/ServerSettings.h"
#include "net/wskTCP.h"
#include "net/Session.h"

#include <QApplication>
#include <QTest>

namespace {
// A MUD that stops reading what the client sends: nothing is taken from the system, whose buffer
// for it is kept small, so what the client sends piles up on the client's side.
void stopReading(LoopbackMud &mud)
{
    mud.client->setReadBufferSize(1);
    mud.client->setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, 4096);
}

// Sends the unit again and again, a piece at a time, as fast as the client takes it, until done()
// holds or limit bytes are sent; the client's queue of what waits to be sent is sampled meanwhile.
struct Flood {
    LoopbackMud &mud;
    QByteArray piece;
    qint64 sent = 0;
    qint64 mostWaiting = 0;
    Flood(LoopbackMud &m, const QByteArray &unit) : mud(m) { piece = unit.repeated(qMax<qsizetype>(1, 16384 / unit.size())); }
    template <class Done>
    bool until(Done done, qint64 limit)
    {
        while (!done() && sent < limit && mud.client->state() == QAbstractSocket::ConnectedState) {
            if (mud.client->bytesToWrite() < 256 * 1024) {
                mud.client->write(piece);
                sent += piece.size();
            }
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            sample();
        }
        return done();
    }
    void sample() { mostWaiting = std::max(mostWaiting, Sessions::Current().Socket().BytesToWrite()); }
};

QWidget *focus()
{
    (void)QTest::qWaitFor([] { return QApplication::focusWidget() != nullptr; }, 5000);
    return QApplication::focusWidget();
}
}

// A server that stops reading while it keeps asking: what waits to be sent to it stays bounded,
// repeated answers are dropped, typed commands never, and a server that never reads again is left
// with the reason in the game window.
class StalledServerTest : public QObject {
    Q_OBJECT

private slots:
    void cleanup()
    {
        Sessions::Current().Socket().SetStallLimit(wskTCP::kStallMs);
    }

    void repeatedAnswersAreDropped_data()
    {
        QTest::addColumn<bool>("modern");
        QTest::addColumn<QByteArray>("opening");
        QTest::addColumn<QByteArray>("unit");
        QTest::newRow("terminal type") << false << QByteArray() << QByteArray("\xff\xfa\x18\x01\xff\xf0", 6);
        QTest::newRow("terminal types of a modern server") << true << QByteArray("\xff\xfd\x18", 3)
                                                           << QByteArray("\xff\xfa\x18\x01\xff\xf0", 6);
        QTest::newRow("identification") << false << QByteArray() << QByteArray("\x1b[2K");
        QTest::newRow("refusals") << false << QByteArray() << QByteArray("\xff\xfd\x1f\xff\xfb\xc9", 6);
    }
    void repeatedAnswersAreDropped()
    {
        QFETCH(bool, modern);
        QFETCH(QByteArray, opening);
        QFETCH(QByteArray, unit);
        MainFixture f;
        ModernServer::SetModern(QStringLiteral("Loop"), modern);
        LoopbackMud mud;
        QVERIFY(f.connectTo(mud));
        Sessions::Current().Socket().SetStallLimit(600000);
        stopReading(mud);
        mud.send(opening);
        Flood flood(mud, unit);
        // Until the system's buffers are full and answers wait on the client's side, then as much again.
        QVERIFY2(flood.until([] { return Sessions::Current().Socket().BytesToWrite() > wskTCP::kSendLimit / 2; }, 64 << 20),
                 qPrintable(QString::number(flood.sent)));
        // More than the system may still take on (its buffer grows to a few megabytes).
        const qint64 more = flood.sent + 12 * wskTCP::kSendLimit;
        flood.until([] { return false; }, more);
        mud.send("The end.\r\n");
        // The client may still be reading what was sent: what waits is looked at until it is done.
        QTRY_VERIFY_WITH_TIMEOUT((flood.sample(), MainFixture::viewText().endsWith(QStringLiteral("The end.\n"))), 60000);
        QVERIFY2(flood.mostWaiting <= wskTCP::kSendLimit, qPrintable(QString::number(flood.mostWaiting)));
        QVERIFY(Sessions::Current().IsConnected);

        // A typed command is queued whatever waits, after the answers that were kept.
        const qint64 before = Sessions::Current().Socket().BytesToWrite();
        QTest::keyClicks(focus(), QStringLiteral("say hello"));
        QTest::keyClick(focus(), Qt::Key_Return);
        const QByteArray typed = modern ? "say hello\r\n" : "say hello\r";
        QCOMPARE(Sessions::Current().Socket().BytesToWrite(), before + typed.size());

        QVERIFY(Sessions::Current().IsConnected);
    }

    // Never reading again: the connection ends with the reason, once the answers that must go pass
    // what may wait, or once answers have been dropped for the stall limit.
    void serverThatNeverReadsIsLeft_data()
    {
        QTest::addColumn<bool>("modern");
        QTest::addColumn<int>("stallMs");
        QTest::addColumn<QByteArray>("unit");
        QTest::newRow("window size asked on and off") << true << int(wskTCP::kStallMs)
                                                      << QByteArray("\xff\xfd\x1f\xff\xfe\x1f", 6);
        QTest::newRow("echo asked on and off") << false << int(wskTCP::kStallMs) << QByteArray("\xff\xfb\x01\xff\xfc\x01", 6);
        QTest::newRow("terminal types past the stall limit") << false << 200 << QByteArray("\xff\xfa\x18\x01\xff\xf0", 6);
    }
    void serverThatNeverReadsIsLeft()
    {
        QFETCH(bool, modern);
        QFETCH(int, stallMs);
        QFETCH(QByteArray, unit);
        MainFixture f;
        ModernServer::SetModern(QStringLiteral("Loop"), modern);
        LoopbackMud mud;
        QVERIFY(f.connectTo(mud));
        Sessions::Current().Socket().SetStallLimit(stallMs);
        stopReading(mud);
        Flood flood(mud, unit);
        QVERIFY2(flood.until([] { return !Sessions::Current().IsConnected; }, 64 << 20), qPrintable(QString::number(flood.sent)));
        QVERIFY2(flood.mostWaiting <= wskTCP::kSendMax, qPrintable(QString::number(flood.mostWaiting)));
        QTRY_VERIFY_WITH_TIMEOUT(MainFixture::viewText().endsWith(QStringLiteral("Connection Closed")), 30000);
        const QString v = MainFixture::viewText();
        QVERIFY2(v.contains(QStringLiteral("\nError: 10055 The server has stopped reading what is sent to it\n\nConnection Closed")),
                 qPrintable(v.right(300)));
    }
};
TW_REGISTER_TEST(StalledServerTest)
#include "StalledServerTest.moc"
