#pragma once
#include <QList>
#include <QSslCertificate>
#include <QSslError>
#include <QString>

// Whether to go on with a TLS connection whose certificate check reported errors, decided from what
// the check found, the certificate the server presented and the fingerprint the player trusted for
// this MUD before (empty when none). No I/O and no windows: the caller asks the player and stores.
namespace CertificateTrust {

enum class Verdict {
    Accept,        // the check passed
    Ask,           // failed for reasons a player can judge: ask whether to trust this certificate
    AcceptStored,  // failed for such reasons, but it is the very certificate the player trusted
    Changed,       // failed for such reasons, and another certificate than the trusted one was presented:
                   // ask whether to trust it in place of the old one
    Refuse,        // failed otherwise
};

struct Decision {
    Verdict verdict = Verdict::Refuse;
    QString reason;       // for the player; empty when the check passed
    QString fingerprint;  // SHA-256 of the presented certificate, as Fingerprint() writes it
};

// Upper-case hex byte pairs joined by colons.
QString Fingerprint(const QSslCertificate &certificate);
// Fingerprints compare without regard to case, colons and spaces.
bool SameFingerprint(const QString &a, const QString &b);

Decision Decide(const QList<QSslError> &errors, const QSslCertificate &certificate, const QString &stored);

}
