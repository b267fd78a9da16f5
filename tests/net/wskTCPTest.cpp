/*
 * Runs wskTCP against a real listener on the loopback address and checks its State() numbers, its
 * signals and the bytes seen at both ends. Qt Test calls init and cleanup around every test
 * function and data row, so the shared server member listens afresh each time. The sockets work
 * through the event loop, so the tests wait with the QTRY_ macros before they compare what the
 * other end caused.
 */
#include "TestRunner.h"
#include "net/wskTCP.h"

#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>

#include <algorithm>

#ifdef Q_OS_UNIX
#include <sys/socket.h>
#endif

// The socket's states and notifications against a real server on 127.0.0.1.
class wskTCPTest : public QObject {
    Q_OBJECT

    QTcpServer server;

    // Lets the system pick a free port with a short-lived listener and returns its number after
    // that listener is gone, so a connection there is refused as long as nothing else binds the
    // port in between.
    static quint16 refusingPort()
    {
        QTcpServer s;
        s.listen(QHostAddress::LocalHost);
        return s.serverPort();  // closed again when s goes
    }

private slots:
    void init() { QVERIFY(server.listen(QHostAddress::LocalHost)); }
    void cleanup() { server.close(); }

    // "first" is the state expected as soon as Connect returns: 4 while a name is being resolved,
    // 6 for a dotted address.
    void connectsByNameAndByAddress_data()
    {
        QTest::addColumn<QString>("host");
        QTest::addColumn<int>("first");
        QTest::newRow("name") << "localhost" << 4;
        QTest::newRow("dotted") << "127.0.0.1" << 6;  // nothing to resolve: connecting at once
    }
    void connectsByNameAndByAddress()
    {
        QFETCH(QString, host);
        QFETCH(int, first);
        wskTCP s;
        QSignalSpy connected(&s, &wskTCP::Connected);
        QList<int> states;
        connect(&s, &wskTCP::Connected, this, [&] { states << s.State(); });
        // The states as the status poll sees them never go back: resolving, resolved, connecting.
        QList<int> seen;
        // Samples the state about every millisecond and keeps it only when it differs from the
        // last one, so a run through 4, 6 and 7 is stored as those three numbers.
        QTimer poll;
        connect(&poll, &QTimer::timeout, this, [&] {
            if (seen.isEmpty() || seen.last() != s.State())
                seen << s.State();
        });
        poll.start(1);
        s.Connect(host, server.serverPort());
        QCOMPARE(s.State(), first);
        // Stored by hand, because the timer cannot fire until the event loop runs.
        seen << s.State();
        QTRY_COMPARE(connected.count(), 1);
        // The state is read inside the Connected handler: it must already be 7 there, and the
        // signal must have come once.
        QCOMPARE(states, QList<int>{7});
        QTRY_COMPARE(seen.last(), 7);
        // Equal neighbours count as sorted, so 4, 6, 7 passes while 4, 7, 6 would fail.
        QVERIFY2(std::is_sorted(seen.cbegin(), seen.cend()), qPrintable(QString::number(seen.size())));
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
        // The length is given because the data starts with a zero byte, at which a plain C string
        // would end.
        s.SendData(QByteArray("\x00\xff\r", 3));
        // Exactly 3 bytes also proves that the earlier "dropped" was not queued: with its 7 bytes
        // the count would be 10.
        QTRY_COMPARE(peer->bytesAvailable(), 3);
        QCOMPARE(peer->readAll(), QByteArray("\x00\xff\r", 3));

        peer->write(QByteArray("a\xfe\x00z", 4));
        QTRY_VERIFY(arrival.count() > 0);
        // The bytes may come in more than one notification, so all 4 must be waiting before
        // GetData takes them.
        QTRY_COMPARE(s.BytesReceived(), 4);
        QCOMPARE(s.GetData(), QByteArray("a\xfe\x00z", 4));
        QCOMPARE(s.GetData(), QByteArray());  // taken already
        // The peer is a child of the server member, which outlives this test, so it is deleted
        // here.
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
        // Closing from this side moves the state from 8 to 0 without a second Closed signal.
        QCOMPARE(closed.count(), 1);
        delete peer;
    }

    // A connection the server resets is an error with its reason, not a close; what came before the
    // reset can still be taken.
    void resetIsAnError()
    {
#ifndef Q_OS_UNIX
        QSKIP("the test server resets with SO_LINGER");
#else
        wskTCP s;
        QSignalSpy closed(&s, &wskTCP::Closed);
        QSignalSpy error(&s, &wskTCP::Error);
        s.Connect(QStringLiteral("127.0.0.1"), server.serverPort());
        QTRY_COMPARE(s.State(), 7);
        QTRY_VERIFY(server.hasPendingConnections());
        QTcpSocket *peer = server.nextPendingConnection();
        peer->write("bye");
        // Hands "bye" to the system before the abort below, which throws away whatever Qt still
        // has buffered.
        peer->flush();
        // Lingering switched on with a time of 0 makes closing the socket send a reset instead of
        // an orderly end.
        const linger now{1, 0};
        ::setsockopt(int(peer->socketDescriptor()), SOL_SOCKET, SO_LINGER, &now, sizeof now);
        peer->abort();
        // Waits for either signal, so that a wrong one fails at the next line at once instead of
        // after a timeout.
        QTRY_COMPARE(closed.count() + error.count(), 1);
        QCOMPARE(error.count(), 1);
        QCOMPARE(error[0][0].toInt(), 10054);
        QCOMPARE(error[0][1].toString(), QStringLiteral("The server reset the connection"));
        QCOMPARE(s.State(), 9);
        QCOMPARE(s.GetData(), QByteArray("bye"));
        s.Close();
        QCOMPARE(s.State(), 0);
        delete peer;
#endif
    }

    void refusedIsAnError()
    {
        wskTCP s;
        QSignalSpy error(&s, &wskTCP::Error);
        QSignalSpy connected(&s, &wskTCP::Connected);
        s.Connect(QStringLiteral("127.0.0.1"), refusingPort());
        QTRY_COMPARE(error.count(), 1);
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
        // The number counts the attempt that was given up as well as the one that completed.
        QCOMPARE(s.ConnectionNumber(), 2u);
    }
};
TW_REGISTER_TEST(wskTCPTest)
#include "wskTCPTest.moc"
