/*
 * Turns the errors of a TLS certificate check into a verdict and a sentence for the player. Each
 * error is sorted into one of four kinds a player can judge or into the rest, and a single one of
 * the rest is enough to refuse. Only when all are of the four kinds does the stored fingerprint
 * count: it separates a certificate accepted before from a changed one and from one never trusted.
 * Nothing is kept between calls.
 */
#include "net/CertificateTrust.h"

#include <QCryptographicHash>

namespace CertificateTrust {

namespace {
// Other must stay last: its value is the size of the seen array in Decide, which the kinds before
// it index.
enum Kind { SelfSigned, UnknownAuthority, OtherName, Expired, Other };

Kind kindOf(QSslError::SslError e)
{
    switch (e) {
    case QSslError::SelfSignedCertificate:
    case QSslError::SelfSignedCertificateInChain: return SelfSigned;
    case QSslError::UnableToGetIssuerCertificate:
    case QSslError::UnableToGetLocalIssuerCertificate:
    case QSslError::UnableToVerifyFirstCertificate:
    case QSslError::CertificateUntrusted: return UnknownAuthority;
    case QSslError::HostNameMismatch: return OtherName;
    case QSslError::CertificateExpired: return Expired;
    default: return Other;
    }
}

QString names(const QSslCertificate &c)
{
    QStringList n = c.subjectAlternativeNames().values(QSsl::DnsEntry);
    n += c.subjectAlternativeNames().values(QSsl::IpAddressEntry);
    // The common name counts only when the certificate lists no DNS name and no IP address.
    if (n.isEmpty())
        n = c.subjectInfo(QSslCertificate::CommonName);
    n.removeDuplicates();
    return n.join(u", ");
}

QString normalised(const QString &f)
{
    QString out;
    for (const QChar c : f)
        if (c.isLetterOrNumber())
            out += c.toUpper();
    return out;
}
}

QString Fingerprint(const QSslCertificate &certificate)
{
    // The hash covers the whole DER encoding, so a renewed certificate gets a new fingerprint even
    // if its key is kept.
    const QByteArray digest = QCryptographicHash::hash(certificate.toDer(), QCryptographicHash::Sha256);
    return QString::fromLatin1(digest.toHex(':').toUpper());
}

bool SameFingerprint(const QString &a, const QString &b)
{
    const QString na = normalised(a);
    // Without the empty check, two texts with no letters or digits would count as the same
    // certificate.
    return !na.isEmpty() && na == normalised(b);
}

Decision Decide(const QList<QSslError> &errors, const QSslCertificate &certificate, const QString &stored)
{
    Decision d;
    d.fingerprint = certificate.isNull() ? QString() : Fingerprint(certificate);
    if (errors.isEmpty()) {
        d.verdict = Verdict::Accept;
        return d;
    }
    // The chain reports some errors once per certificate: each reason is told once, in a fixed order.
    bool seen[Other] = {};
    QStringList others;
    for (const QSslError &e : errors) {
        const Kind k = kindOf(e.error());
        if (k == Other) {
            if (!others.contains(e.errorString()))
                others << e.errorString();
        } else {
            seen[k] = true;
        }
    }
    // This comes before the stored fingerprint is looked at, so a trusted certificate is still
    // refused for an error of another kind.
    if (certificate.isNull() || !others.isEmpty()) {
        d.verdict = Verdict::Refuse;
        d.reason = QStringLiteral("The server's certificate was refused: %1.")
                       .arg(others.isEmpty() ? QStringLiteral("the server presented no certificate") : others.join(u"; "));
        return d;
    }
    // Errors reported as name mismatch, self-signed, self-signed give "it is self-signed, it is
    // made out for another name (...)".
    QStringList why;
    if (seen[SelfSigned])
        why << QStringLiteral("it is self-signed");
    if (seen[UnknownAuthority])
        why << QStringLiteral("it was issued by an unknown authority");
    if (seen[OtherName])
        why << QStringLiteral("it is made out for another name (%1)").arg(names(certificate));
    // UTC keeps the date independent of the player's time zone.
    if (seen[Expired])
        why << QStringLiteral("it expired on %1").arg(certificate.expiryDate().toUTC().toString(u"yyyy-MM-dd"));
    const QString found = why.join(u", ");
    if (!stored.isEmpty() && SameFingerprint(stored, d.fingerprint)) {
        d.verdict = Verdict::AcceptStored;
        d.reason = QStringLiteral("The server's certificate is the one trusted for this MUD (%1).").arg(found);
        return d;
    }
    // A stored fingerprint that gets this far did not match.
    if (!stored.isEmpty()) {
        d.verdict = Verdict::Changed;
        d.reason = QStringLiteral("The server's certificate has changed: the one trusted for this MUD has the "
                                  "SHA-256 fingerprint %1, the server now presents %2, and %3.")
                       .arg(stored, d.fingerprint, found);
        return d;
    }
    d.verdict = Verdict::Ask;
    d.reason = QStringLiteral("The server's certificate could not be checked: %1.").arg(found);
    return d;
}

}
