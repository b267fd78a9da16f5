#pragma once
#include <QSslCertificate>
#include <QSslKey>
#include <QStringList>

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

}
