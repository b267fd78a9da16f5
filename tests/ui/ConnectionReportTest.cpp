#include "../shell/MainFixture.h"
#include "net/Session.h"
#include "TestRunner.h"

#include "config/ServerSettings.h"

#include <QPushButton>
#include <QTcpServer>
#include <QTcpSocket>

#ifdef Q_OS_UNIX
#include <sys/socket.h>
#endif

namespace {
// Ends the connection at once with a reset instead of a goodbye.
void reset(QTcpSocket *s)
{
#ifdef Q_OS_UNIX
    const linger now{1, 0};
    ::setsockopt(int(s->socketDescriptor()), SOL_SOCKET, SO_LINGER, &now, sizeof now);
#endif
    s->abort();
}

// A "secure port" that speaks no TLS: it closes or resets once the client's hello came, answers in
// plain text, or says nothing at all.
class NoTls : public QTcpServer {
public:
    explicit NoTls(const QByteArray &how) : m_how(how) { listen(QHostAddress::LocalHost, 0); }

protected:
    void incomingConnection(qintptr descriptor) override
    {
        auto *s = new QTcpSocket(this);
        s->setSocketDescriptor(descriptor);
        if (m_how == "plain text")
            s->write("Welcome to the game!\r\nBy what name are you known? ");
        if (m_how != "closed" && m_how != "reset")
            return;
        connect(s, &QTcpSocket::readyRead, s, [this, s] {
            s->readAll();
            if (m_how == "closed")
                s->disconnectFromHost();
            else
                reset(s);
        });
    }

private:
    QByteArray m_how;
};
}

// What the player is told while connecting and when a connection fails: the status bar follows the
// socket's states in order, and every failure is written with its reason.
class ConnectionReportTest : public QObject {
    Q_OBJECT

    static QString sinceConnect()
    {
        const QString v = MainFixture::viewText();
        return v.mid(v.lastIndexOf(QStringLiteral("Attempting connection to")));
    }

private slots:
    void cleanup() { Sessions::Current().Socket().SetHandshakeTimeout(wskTCP::kHandshakeTimeoutMs); }

    // A handshake the server has not answered yet: "Connecting to", not "Host Resolved".
    void waitingHandshakeIsConnecting()
    {
        MainFixture f;
        NoTls server("silent");
        SecureServer::SetSecure(QStringLiteral("Loop"), true);
        const int index = f.addMud(QStringLiteral("Loop"), server.serverPort());
        frmMain &m = f.open();
        m.SelectMud(index);
        QStringList shown;
        QObject watching;
        connect(&Connection::tmrConnect(Sessions::Current()), &QTimer::timeout, &watching, [&] {
            if (shown.isEmpty() || shown.last() != m.PanelText(1))
                shown << m.PanelText(1);
        });
        Globals::ConnectToMud();
        QTRY_COMPARE_WITH_TIMEOUT(m.PanelText(1), QStringLiteral("Connecting to Loop"), 10000);
        QTest::qWait(300);  // and so it stays
        QCOMPARE(m.PanelText(1), QStringLiteral("Connecting to Loop"));
        QVERIFY2(!shown.contains(QStringLiteral("Host Resolved")), qPrintable(shown.join(u" | ")));
        Globals::DisconnectFromMud();
    }

    // A secure connection that fails during its handshake is told like any connection error: the
    // reason in the status bar and the game window, and Connect can be pressed again.
    void failedHandshake_data()
    {
        QTest::addColumn<QByteArray>("how");
        QTest::addColumn<QString>("reason");
        QTest::newRow("closed") << QByteArray("closed")
                                << "Error: 10054 The server closed the connection during the secure handshake";
        QTest::newRow("reset") << QByteArray("reset")
                               << "Error: 10054 The server reset the connection during the secure handshake";
        QTest::newRow("plain text") << QByteArray("plain text")
                                    << "Error: 10014 The server did not answer with TLS; is this its secure port?";
        QTest::newRow("silent") << QByteArray("silent")
                                << "Error: 10060 The server did not finish the secure handshake in time (0.5 s)";
    }
    void failedHandshake()
    {
        QFETCH(QByteArray, how);
        QFETCH(QString, reason);
        MainFixture f;
        NoTls server(how);
        SecureServer::SetSecure(QStringLiteral("Loop"), true);
        const int index = f.addMud(QStringLiteral("Loop"), server.serverPort());
        frmMain &m = f.open();
        m.SelectMud(index);
        Sessions::Current().Socket().SetHandshakeTimeout(500);
        Globals::ConnectToMud();
        QTRY_VERIFY_WITH_TIMEOUT(sinceConnect().endsWith(QStringLiteral("Connection Closed")), 20000);
        QVERIFY2(sinceConnect().contains(reason + QStringLiteral("\n\nConnection Closed")), qPrintable(sinceConnect()));
        QCOMPARE(m.PanelText(1), reason);
        QVERIFY(!Sessions::Current().IsConnected);
        QVERIFY(m.cmdConn->isEnabled());
        QVERIFY(!m.cmdDisco->isEnabled());
    }

    // A connection the server resets shows what came before it, then the reason.
    void resetShowsItsReason()
    {
#ifndef Q_OS_UNIX
        QSKIP("the test server resets with SO_LINGER");
#else
        MainFixture f;
        LoopbackMud mud;
        QVERIFY(f.connectTo(mud));
        frmMain &m = frmMain::Instance();
        mud.send("The floor gives way.\r\n");
        QTRY_VERIFY(sinceConnect().contains(QStringLiteral("The floor gives way.")));
        mud.send("Last words.\r\n");
        reset(mud.client.get());
        QTRY_VERIFY_WITH_TIMEOUT(sinceConnect().endsWith(QStringLiteral("Connection Closed")), 20000);
        QVERIFY2(sinceConnect().contains(QStringLiteral("Last words.\n\nError: 10054 The server reset the connection\n\n"
                                                        "Connection Closed")),
                 qPrintable(sinceConnect()));
        QCOMPARE(m.PanelText(1), QStringLiteral("Error: 10054 The server reset the connection"));
        QVERIFY(!Sessions::Current().IsConnected);
        QVERIFY(m.cmdConn->isEnabled());
#endif
    }
};

TW_REGISTER_TEST(ConnectionReportTest)
#include "ConnectionReportTest.moc"
