#pragma once
#include <QByteArray>
#include <QSslCertificate>
#include <QSslKey>
#include <QStringList>
#include <QTcpServer>

// Certificates made for a test run with OpenSSL, so that no test depends on files or the system store.
namespace TestCertificates {

struct Made {
    QSslCertificate certificate;
    QSslKey key;
};

struct Recipe {
    QString commonName;
    QStringList altNames;      // "DNS:localhost", "IP:127.0.0.1"
    const Made *issuer = nullptr;  // self-signed without one
    int validFromDays = -1;    // relative to now
    int validToDays = 30;
    bool authority = false;
};

Made Make(const Recipe &recipe);

// SHA-256 of the certificate as OpenSSL works it out, upper-case hex pairs joined by colons.
QString OpenSslFingerprint(const QSslCertificate &certificate);

// A MUD on 127.0.0.1 that speaks TLS from the first byte with the given certificate and greets each
// client once the handshake is done.
class TlsServer : public QTcpServer {
public:
    explicit TlsServer(const Made &made);
    QByteArray greeting = "Welcome, traveller.\r\n";
    int connections = 0;  // accepted, whether or not the handshake ended well
    int encrypted = 0;    // handshakes done

protected:
    void incomingConnection(qintptr descriptor) override;

private:
    Made m_made;
};

}
