#pragma once
#include <QSslCertificate>
#include <QSslKey>
#include <QTcpServer>

// The TLS port: every connection is encrypted from its first byte with a certificate the game makes
// for itself at start (self-signed, for localhost and 127.0.0.1), so a client asks its player to trust it.
class TlsServer : public QTcpServer {
public:
    TlsServer();
    // False when no certificate could be made.
    bool Ready() const { return !m_certificate.isNull() && !m_key.isNull(); }
    QSslCertificate Certificate() const { return m_certificate; }

protected:
    void incomingConnection(qintptr descriptor) override;

private:
    QSslCertificate m_certificate;
    QSslKey m_key;
};
