#pragma once
#include "net/CertificateTrust.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QSslCertificate>
#include <QString>

class QSslSocket;
class QTimer;

// The MUD connection's socket. States:
//   0 closed, 1 open, 2 listening, 3 connection pending, 4 resolving the host name, 5 host resolved,
//   6 connecting, 7 connected, 8 closed by the peer (closing), 9 error.
// Outcomes arrive as notifications on the UI thread; Close() is allowed in any state and returns to 0.
// A secure connection is TLS from its first byte; it counts as connected (7) once the handshake is done
// and the server's certificate was accepted by CertificateTrust. Until then it is connecting (6); a
// handshake the server ends or leaves unanswered for HandshakeTimeout() is an error.
class wskTCP : public QObject {
    Q_OBJECT
public:
    explicit wskTCP(QObject *parent = nullptr);
    ~wskTCP() override;

    // Host name or dotted address; returns at once.
    void Connect(const QString &host, quint16 port, bool secure = false);
    // The certificate fingerprint the player trusted for the MUD of the next Connect (empty: none).
    void SetStoredFingerprint(const QString &fingerprint) { m_stored = fingerprint; }
    // Authorities trusted beside the system's (tests bring their own).
    void SetExtraAuthorities(const QList<QSslCertificate> &authorities) { m_extraAuthorities = authorities; }
    // How long a secure handshake may take once the server has accepted the connection (30 s).
    static constexpr int kHandshakeTimeoutMs = 30000;
    void SetHandshakeTimeout(int milliseconds) { m_handshakeTimeout = milliseconds; }
    int HandshakeTimeout() const { return m_handshakeTimeout; }
    // True while connected over TLS.
    bool Secure() const;
    // What the certificate check of the last secure connection decided.
    CertificateTrust::Decision Trust() const { return m_trust; }
    void Close();
    int State() const { return m_state; }
    // Sends the bytes as they are (callers choose the encoding). Nothing goes out unless connected.
    // Never dropped: past kSendMax waiting to be sent the connection ends with an error instead.
    void SendData(const QByteArray &bytes);
    // An answer the server asks for again when it needs it (a terminal type, the identification, the
    // window size): dropped when more than kSendLimit waits to be sent. True when it was queued.
    bool SendReply(const QByteArray &bytes);
    // Bytes written and not yet taken by the system.
    qint64 BytesToWrite() const;
    // How long what waits may stay at the limit before the server counts as no longer reading.
    void SetStallLimit(int ms);

    static constexpr qint64 kSendLimit = 256 * 1024;
    static constexpr qint64 kSendMax = 512 * 1024;
    static constexpr int kStallMs = 30000;
    // Every byte that arrived and was not yet taken.
    QByteArray GetData();
    qint64 BytesReceived() const;
    // Grows with every Connect, so that state kept per connection can tell a new one.
    quint32 ConnectionNumber() const { return m_connection; }

signals:
    void Connected();
    void Closed();
    void Error(int number, const QString &description);
    void DataArrival(qint64 bytesTotal);
    // The certificate check failed for reasons the player can judge; follows the Error notification.
    // Trusting it means storing the fingerprint and connecting again. `trusted` is the fingerprint
    // trusted before when the server now presents another certificate, empty when none was.
    void CertificateQuestion(const QString &reason, const QString &fingerprint, const QString &trusted);

private:
    void onStateChanged(int qtState);
    void onError(int qtError);
    void onSslErrors(const QList<QSslError> &errors);
    void onHandshakeTimeout();
    void abortQuietly();
    void watchPeer();
    bool peerReset() const;
    void releasePeer();
    bool overLimit(qint64 adding);
    void stopped();

    QSslSocket *m_socket;
    int m_state = 0;
    bool m_closing = false;
    bool m_secure = false;
    quint32 m_connection = 0;
    QString m_stored;
    QList<QSslCertificate> m_extraAuthorities;
    CertificateTrust::Decision m_trust;
    QTimer *m_handshake;
    int m_handshakeTimeout = kHandshakeTimeoutMs;
    // A second descriptor of the connection, kept so that once the socket has closed its own it can
    // still tell a reset from an orderly close; -1 when none.
    int m_peer = -1;
    QTimer *m_stall;
    bool m_stopped = false;  // the server stopped reading: the error is on its way
};
