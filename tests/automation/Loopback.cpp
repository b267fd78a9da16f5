/*
 * Listens on a free local port and gathers what the program's socket sends into m_bytes.
 * connectClient has to succeed before received(), which pushes its marker through the same
 * connection and gives a text in angle brackets when that fails.
 */
#include "Loopback.h"

#include "net/SendCommand.h"
#include "net/Session.h"
#include "net/wskTCP.h"

#include <QTest>

namespace {
const QByteArray kMarker = "\x01sync\x01";
}

Loopback::Loopback()
{
    m_server.listen(QHostAddress::LocalHost);
    QObject::connect(&m_server, &QTcpServer::newConnection, &m_server, [this] {
        m_peer = m_server.nextPendingConnection();
        QObject::connect(m_peer, &QTcpSocket::readyRead, m_peer, [this] { m_bytes += m_peer->readAll(); });
    });
}

Loopback::~Loopback()
{
    Sessions::Current().Socket().Close();
}

bool Loopback::connectClient()
{
    Sessions::Current().Socket().Connect(QStringLiteral("127.0.0.1"), m_server.serverPort());
    // Waits for both ends: the client can count as connected before the server has taken the
    // connection and set m_peer.
    return QTest::qWaitFor([this] { return Sessions::Current().Socket().State() == 7 && m_peer; }, 10000);
}

QByteArray Loopback::received()
{
    if (Sessions::Current().Socket().State() != 7)
        return QByteArray("<not connected>");
    Globals::SendCommand(QString::fromLatin1(kMarker));
    const QByteArray tail = kMarker + '\r';
    if (!QTest::qWaitFor([&] { return m_bytes.endsWith(tail); }, 10000))
        return QByteArray("<marker not received: ") + m_bytes + '>';
    QByteArray out = m_bytes.left(m_bytes.size() - tail.size());
    m_bytes.clear();
    return out;
}
