#include "net/wskTCP.h"

#include <QSslConfiguration>
#include <QSslSocket>
#include <QTimer>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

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

// What OpenSSL says when the first bytes back are no TLS record: a plain-text game, a web server.
bool answeredInPlainText(const QString &error)
{
    for (const char *said : {"wrong version number", "packet length too long", "unknown protocol", "http request",
                             "record layer failure"})
        if (error.contains(QLatin1String(said), Qt::CaseInsensitive))
            return true;
    return false;
}
}

wskTCP::wskTCP(QObject *parent)
    : QObject(parent), m_socket(new QSslSocket(this)), m_handshake(new QTimer(this)), m_stall(new QTimer(this))
{
    m_handshake->setSingleShot(true);
    connect(m_handshake, &QTimer::timeout, this, &wskTCP::onHandshakeTimeout);
    m_stall->setSingleShot(true);
    m_stall->setInterval(kStallMs);
    // Started when what waits reaches the limit; stopped once the server has taken half of it.
    connect(m_stall, &QTimer::timeout, this, [this] {
        if (m_state == 7 && m_socket->bytesToWrite() > kSendLimit / 2)
            stopped();
    });
    connect(m_socket, &QSslSocket::bytesWritten, this, [this] {
        if (m_stall->isActive() && m_socket->bytesToWrite() <= kSendLimit / 2)
            m_stall->stop();
    });
    connect(m_socket, &QSslSocket::stateChanged, this,
            [this](QAbstractSocket::SocketState s) { onStateChanged(int(s)); });
    // The socket reports the host found only after it has started connecting: connecting stays.
    connect(m_socket, &QSslSocket::hostFound, this, [this] {
        if (m_state == 4)
            m_state = 5;
    });
    connect(m_socket, &QSslSocket::connected, this, [this] {
        watchPeer();
        if (m_secure) {  // connected once the handshake is done
            m_state = 6;
            m_handshake->start(m_handshakeTimeout);
            return;
        }
        m_state = 7;
        emit Connected();
    });
    connect(m_socket, &QSslSocket::encrypted, this, [this] {
        m_handshake->stop();
        if (m_trust.fingerprint.isEmpty())  // the check passed: no errors to decide on
            m_trust = CertificateTrust::Decide({}, m_socket->peerCertificate(), m_stored);
        m_state = 7;
        emit Connected();
    });
    connect(m_socket, &QSslSocket::sslErrors, this, &wskTCP::onSslErrors);
    connect(m_socket, &QSslSocket::errorOccurred, this,
            [this](QAbstractSocket::SocketError e) { onError(int(e)); });
    // A flood waits in the kernel and at the server, not in our memory: what is read is dispatched first.
    m_socket->setReadBufferSize(256 * 1024);
    connect(m_socket, &QSslSocket::readyRead, this, [this] { emit DataArrival(m_socket->bytesAvailable()); });
}

wskTCP::~wskTCP()
{
    m_closing = true;
    releasePeer();
}

void wskTCP::abortQuietly()
{
    m_handshake->stop();
    m_closing = true;
    m_socket->abort();
    m_closing = false;
    releasePeer();
}

void wskTCP::Connect(const QString &host, quint16 port, bool secure)
{
    abortQuietly();
    m_state = 4;
    ++m_connection;
    m_stopped = false;
    m_stall->stop();
    m_secure = secure;
    m_trust = {};
    if (!secure) {
        m_socket->connectToHost(host, port);
        return;
    }
    if (!QSslSocket::supportsSsl()) {
        const quint32 number = m_connection;
        QTimer::singleShot(0, this, [this, number] {
            if (m_connection != number || m_state != 4)
                return;
            m_state = 9;
            emit Error(10014, QStringLiteral("Secure connections are not available: no TLS library was found"));
        });
        return;
    }
    QSslConfiguration config = QSslConfiguration::defaultConfiguration();
    config.setPeerVerifyMode(QSslSocket::VerifyPeer);
    if (!m_extraAuthorities.isEmpty())
        config.setCaCertificates(QSslConfiguration::systemCaCertificates() + m_extraAuthorities);
    m_socket->setSslConfiguration(config);
    // The name checked against the certificate is the MUD's address as the player wrote it.
    m_socket->setPeerVerifyName(host);
    m_socket->connectToHostEncrypted(host, port);
}

bool wskTCP::Secure() const
{
    return m_secure && m_state == 7 && m_socket->isEncrypted();
}

void wskTCP::onSslErrors(const QList<QSslError> &errors)
{
    // This must run directly inside the signal: ignoreSslErrors only helps if called before the
    // handshake goes on.
    m_trust = CertificateTrust::Decide(errors, m_socket->peerCertificate(), m_stored);
    if (m_trust.verdict == CertificateTrust::Verdict::Accept || m_trust.verdict == CertificateTrust::Verdict::AcceptStored)
        m_socket->ignoreSslErrors(errors);
    // Otherwise the handshake fails and the error notification tells why.
}

void wskTCP::Close()
{
    abortQuietly();
    m_state = 0;
    m_stall->stop();
}

// Whether adding more would pass the limit of what waits: what the system takes at once is handed
// to it first.
bool wskTCP::overLimit(qint64 adding)
{
    if (m_socket->bytesToWrite() + adding <= kSendLimit)
        return false;
    m_socket->flush();
    return m_socket->bytesToWrite() + adding > kSendLimit;
}

void wskTCP::onHandshakeTimeout()
{
    if (!m_secure || m_state != 6)
        return;
    abortQuietly();
    m_state = 9;
    emit Error(errorNumber(QAbstractSocket::SocketTimeoutError),
               QStringLiteral("The server did not finish the secure handshake in time (%1 s)")
                   .arg(m_handshakeTimeout / 1000.0));
}

// A reset and an orderly close both reach the socket as "closed by the remote host"; the connection's
// own state tells them apart: after a reset nothing more can be sent on it, after a close there can.
void wskTCP::watchPeer()
{
    releasePeer();
#ifdef Q_OS_UNIX
    const qintptr descriptor = m_socket->socketDescriptor();
    if (descriptor >= 0)
        m_peer = ::fcntl(int(descriptor), F_DUPFD_CLOEXEC, 0);
#ifdef SO_NOSIGPIPE
    if (m_peer >= 0) {
        const int on = 1;
        ::setsockopt(m_peer, SOL_SOCKET, SO_NOSIGPIPE, &on, sizeof on);
    }
#endif
#endif
}

bool wskTCP::peerReset() const
{
#ifdef Q_OS_UNIX
    if (m_peer < 0)
        return false;
#ifdef MSG_NOSIGNAL
    const int flags = MSG_NOSIGNAL;
#else
    const int flags = 0;
#endif
    return ::send(m_peer, "", 0, flags) < 0;  // nothing is sent either way
#else
    return false;
#endif
}

// Held, the second descriptor would keep the connection open after the socket has closed it.
void wskTCP::releasePeer()
{
#ifdef Q_OS_UNIX
    if (m_peer >= 0)
        ::close(m_peer);
#endif
    m_peer = -1;
}

void wskTCP::SendData(const QByteArray &bytes)
{
    if (m_state != 7 || m_stopped)
        return;
    if (overLimit(bytes.size())) {
        if (m_socket->bytesToWrite() + bytes.size() > kSendMax) {
            stopped();
            return;
        }
        if (!m_stall->isActive())
            m_stall->start();
    }
    m_socket->write(bytes);
}

bool wskTCP::SendReply(const QByteArray &bytes)
{
    if (m_state != 7 || m_stopped)
        return false;
    if (overLimit(bytes.size())) {
        if (!m_stall->isActive())
            m_stall->start();
        return false;
    }
    m_socket->write(bytes);
    return true;
}

qint64 wskTCP::BytesToWrite() const
{
    return m_socket->bytesToWrite();
}

void wskTCP::SetStallLimit(int ms)
{
    m_stall->setInterval(ms);
}

// The server takes nothing more: the connection ends with the reason, out of the sender's own call.
void wskTCP::stopped()
{
    m_stopped = true;
    m_stall->stop();
    const quint32 number = m_connection;
    QTimer::singleShot(0, this, [this, number] {
        if (m_connection != number || m_state != 7)
            return;
        m_state = 9;
        emit Error(10055, QStringLiteral("The server has stopped reading what is sent to it"));
    });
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
        m_handshake->stop();
        releasePeer();
        if (m_state == 7) {  // the peer went away without an error report
            m_state = 8;
            emit Closed();
        } else if (m_state >= 4 && m_state <= 6) {
            // Nor may a connection that was never made; the socket tells most failures just after.
            const quint32 number = m_connection;
            QTimer::singleShot(0, this, [this, number] {
                if (number != m_connection || m_state < 4 || m_state > 6
                    || m_socket->state() != QAbstractSocket::UnconnectedState)
                    return;
                m_state = 9;
                emit Error(errorNumber(QAbstractSocket::RemoteHostClosedError),
                           QStringLiteral("The connection ended before it was made"));
            });
        }
        break;
    default: break;
    }
}

void wskTCP::onError(int qtError)
{
    if (m_closing)
        return;
    m_handshake->stop();
    const auto e = QAbstractSocket::SocketError(qtError);
    if (e == QAbstractSocket::RemoteHostClosedError) {
        const bool reset = peerReset();
        releasePeer();
        if (m_state == 7 && !reset) {
            m_state = 8;
            emit Closed();
            return;
        }
        if (m_state == 0 || m_state == 8 || m_state == 9)
            return;  // already told
        QString why;
        if (m_state == 7)
            why = QStringLiteral("The server reset the connection");
        else if (!m_secure)
            why = QStringLiteral("The connection ended before it was made");
        else if (reset)
            why = QStringLiteral("The server reset the connection during the secure handshake");
        else
            why = QStringLiteral("The server closed the connection during the secure handshake");
        m_state = 9;
        emit Error(errorNumber(e), why);
        return;
    }
    releasePeer();
    m_state = 9;
    const CertificateTrust::Decision trust = m_trust;
    const bool refusedCertificate = m_secure && !trust.reason.isEmpty()
                                    && (trust.verdict == CertificateTrust::Verdict::Ask
                                        || trust.verdict == CertificateTrust::Verdict::Changed
                                        || trust.verdict == CertificateTrust::Verdict::Refuse);
    if (!refusedCertificate) {
        const QString said = m_socket->errorString();
        emit Error(errorNumber(e), m_secure && e == QAbstractSocket::SslHandshakeFailedError && answeredInPlainText(said)
                                       ? QStringLiteral("The server did not answer with TLS; is this its secure port?")
                                       : said);
        return;
    }
    QString description = trust.reason;
    if (!trust.fingerprint.isEmpty() && trust.verdict == CertificateTrust::Verdict::Ask)
        description += QStringLiteral(" SHA-256 fingerprint: %1").arg(trust.fingerprint);
    const quint32 number = m_connection;
    emit Error(errorNumber(e), description);
    if (number != m_connection)
        return;
    if (trust.verdict == CertificateTrust::Verdict::Ask)
        emit CertificateQuestion(trust.reason, trust.fingerprint, QString());
    else if (trust.verdict == CertificateTrust::Verdict::Changed)
        emit CertificateQuestion(trust.reason, trust.fingerprint, m_stored);
}
