/*
 * Takes one socket at a time through connecting, passing bytes, closing and being refused, with a
 * QTcpServer in the same process as the other end. Qt Test runs init and cleanup around each test
 * function, so a test finds the server listening afresh. Signal spies count the notifications
 * while State() is compared with plain numbers: 7 connected, 8 closed by the peer, 9 failed, 0
 * after Close(). Both ends share one thread, so a test has to wait through the QTRY macros, which
 * let events run.
 */
#include "TestRunner.h"
#include "net/wskTCP.h"

#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

// The socket's states and notifications against a real server on 127.0.0.1.
class wskTCPTest : public QObject {
    Q_OBJECT

    QTcpServer server;

    static quint16 refusingPort()
    {
        QTcpServer s;
        s.listen(QHostAddress::LocalHost);
        return s.serverPort();  // closed again when s goes
    }

private slots:
    // Without a port argument the system picks a free one, so tests ask serverPort() after this
    // has run.
    void init() { QVERIFY(server.listen(QHostAddress::LocalHost)); }
    void cleanup() { server.close(); }

    void connectsByNameAndByAddress_data()
    {
        QTest::addColumn<QString>("host");
        QTest::newRow("name") << "localhost";
        QTest::newRow("dotted") << "127.0.0.1";
    }
    void connectsByNameAndByAddress()
    {
        QFETCH(QString, host);
        wskTCP s;
        QSignalSpy connected(&s, &wskTCP::Connected);
        QList<int> states;
        // The state is noted inside the handler, because a check after the wait could not tell
        // whether it was already 7 when Connected was emitted.
        connect(&s, &wskTCP::Connected, this, [&] { states << s.State(); });
        s.Connect(host, server.serverPort());
        // Resolving, or resolved at once for a dotted address.
        QVERIFY2(s.State() == 4 || s.State() == 5, qPrintable(QString::number(s.State())));
        QTRY_COMPARE(connected.count(), 1);
        QCOMPARE(states, QList<int>{7});
        QTRY_VERIFY(server.hasPendingConnections());
        s.Close();
        QCOMPARE(s.State(), 0);
    }

    void sendsAndReceivesBytes()
    {
        wskTCP s;
        QSignalSpy arrival(&s, &wskTCP::DataArrival);
        s.SendData("dropped");  // not connected yet
        s.Connect(QStringLiteral("127.0.0.1"), server.serverPort());
        QTRY_COMPARE(s.State(), 7);
        QTRY_VERIFY(server.hasPendingConnections());
        QTcpSocket *peer = server.nextPendingConnection();
        // The explicit length keeps the zero byte, at which a plain literal would end. The peer
        // must get exactly these 3 bytes; had "dropped" been queued, it would get 10.
        s.SendData(QByteArray("\x00\xff\r", 3));
        QTRY_COMPARE(peer->bytesAvailable(), 3);
        QCOMPARE(peer->readAll(), QByteArray("\x00\xff\r", 3));

        peer->write(QByteArray("a\xfe\x00z", 4));
        QTRY_VERIFY(arrival.count() > 0);
        QTRY_COMPARE(s.BytesReceived(), 4);
        QCOMPARE(s.GetData(), QByteArray("a\xfe\x00z", 4));
        QCOMPARE(s.GetData(), QByteArray());  // taken already
        delete peer;
    }

    void peerCloseIsState8ThenCloseGives0()
    {
        wskTCP s;
        QSignalSpy closed(&s, &wskTCP::Closed);
        QSignalSpy error(&s, &wskTCP::Error);
        s.Connect(QStringLiteral("127.0.0.1"), server.serverPort());
        QTRY_COMPARE(s.State(), 7);
        QTRY_VERIFY(server.hasPendingConnections());
        QTcpSocket *peer = server.nextPendingConnection();
        peer->write("bye");
        peer->disconnectFromHost();
        QTRY_COMPARE(closed.count(), 1);
        QCOMPARE(s.State(), 8);
        QCOMPARE(error.count(), 0);
        QCOMPARE(s.GetData(), QByteArray("bye"));  // what came last is still there to take
        s.Close();
        QCOMPARE(s.State(), 0);
        // Closing our own side adds no second Closed notification.
        QCOMPARE(closed.count(), 1);
        delete peer;
    }

    void refusedIsAnError()
    {
        wskTCP s;
        QSignalSpy error(&s, &wskTCP::Error);
        QSignalSpy connected(&s, &wskTCP::Connected);
        s.Connect(QStringLiteral("127.0.0.1"), refusingPort());
        QTRY_COMPARE(error.count(), 1);
        // 10061 is the Winsock number for a refused connection.
        QCOMPARE(error[0][0].toInt(), 10061);
        QVERIFY(!error[0][1].toString().isEmpty());
        QCOMPARE(s.State(), 9);
        QCOMPARE(connected.count(), 0);
        s.Close();
        QCOMPARE(s.State(), 0);
    }

    // Closing while connecting stops it: no notification follows.
    void closeWhileConnecting()
    {
        wskTCP s;
        QSignalSpy connected(&s, &wskTCP::Connected);
        QSignalSpy error(&s, &wskTCP::Error);
        QSignalSpy closed(&s, &wskTCP::Closed);
        s.Connect(QStringLiteral("localhost"), server.serverPort());
        s.Close();
        QCOMPARE(s.State(), 0);
        // A second, completed connection shows that the first left nothing behind.
        s.Connect(QStringLiteral("127.0.0.1"), server.serverPort());
        QTRY_COMPARE(connected.count(), 1);
        QCOMPARE(error.count(), 0);
        QCOMPARE(closed.count(), 0);
        // The abandoned attempt counts too, so two calls of Connect give 2.
        QCOMPARE(s.ConnectionNumber(), 2u);
    }
};
TW_REGISTER_TEST(wskTCPTest)
#include "wskTCPTest.moc"
