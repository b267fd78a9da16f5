#include "net/wskTCP.h"

#include <QTcpSocket>

namespace {
// Error numbers in the range MUD players know from other clients' status lines.
int errorNumber(QAbstractSocket::SocketError e)
{
    switch (e) {
    case QAbstractSocket::ConnectionRefusedError: return 10061;
    case QAbstractSocket::HostNotFoundError: return 11001;
    case QAbstractSocket::SocketTimeoutError: return 10060;
    case QAbstractSocket::NetworkError: return 10050;
    case QAbstractSocket::SocketAccessError: return 10013;
    case QAbstractSocket::SocketResourceError: return 10055;
    case QAbstractSocket::RemoteHostClosedError: return 10054;
    default: return 10000 + int(e) + 1;
    }
}
}

wskTCP::wskTCP(QObject *parent) : QObject(parent), m_socket(new QTcpSocket(this))
{
    connect(m_socket, &QTcpSocket::stateChanged, this,
            [this](QAbstractSocket::SocketState s) { onStateChanged(int(s)); });
    connect(m_socket, &QTcpSocket::hostFound, this, [this] { m_state = 5; });
    connect(m_socket, &QTcpSocket::connected, this, [this] {
        m_state = 7;
        emit Connected();
    });
    connect(m_socket, &QTcpSocket::errorOccurred, this,
            [this](QAbstractSocket::SocketError e) { onError(int(e)); });
    // A flood waits in the kernel and at the server, not in our memory: what is read is dispatched first.
    m_socket->setReadBufferSize(256 * 1024);
    connect(m_socket, &QTcpSocket::readyRead, this, [this] { emit DataArrival(m_socket->bytesAvailable()); });
}

wskTCP::~wskTCP()
{
    m_closing = true;
}

void wskTCP::Connect(const QString &host, quint16 port)
{
    m_closing = true;
    m_socket->abort();
    m_closing = false;
    m_state = 4;
    ++m_connection;
    m_socket->connectToHost(host, port);
}

void wskTCP::Close()
{
    m_closing = true;
    m_socket->abort();
    m_closing = false;
    m_state = 0;
}

void wskTCP::SendData(const QByteArray &bytes)
{
    if (m_state == 7)
        m_socket->write(bytes);
}

QByteArray wskTCP::GetData()
{
    return m_socket->readAll();
}

qint64 wskTCP::BytesReceived() const
{
    return m_socket->bytesAvailable();
}

void wskTCP::onStateChanged(int qtState)
{
    if (m_closing)
        return;
    switch (QAbstractSocket::SocketState(qtState)) {
    case QAbstractSocket::HostLookupState: m_state = 4; break;
    case QAbstractSocket::ConnectingState: m_state = 6; break;
    case QAbstractSocket::ConnectedState: break;  // set with the connect notification
    case QAbstractSocket::UnconnectedState:
        if (m_state == 7) {  // the peer went away without an error report
            m_state = 8;
            emit Closed();
        }
        break;
    default: break;
    }
}

void wskTCP::onError(int qtError)
{
    if (m_closing)
        return;
    const auto e = QAbstractSocket::SocketError(qtError);
    if (e == QAbstractSocket::RemoteHostClosedError) {
        if (m_state == 7) {
            m_state = 8;
            emit Closed();
        }
        return;
    }
    m_state = 9;
    emit Error(errorNumber(e), m_socket->errorString());
}

wskTCP &MudSocket()
{
    static wskTCP *socket = new wskTCP;  // lives until the process ends
    return *socket;
}
