/*
 * Builds EC certificates with OpenSSL and hands them over as Qt objects, and runs a TLS server
 * that presents one. Make fills in a certificate, signs it with its own key or the issuer's, and
 * passes it to Qt as PEM text. OpenSslFingerprint goes the other way, through DER, and so gives a
 * digest worked out without Qt. A failure while making a certificate ends the run through qFatal.
 */
#include "TestCertificates.h"

#include <QHostAddress>
#include <QSslSocket>

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <memory>

namespace TestCertificates {

namespace {
// The freeing function is part of the type, so the aliases below can be constructed from a bare
// pointer.
template <class T, void (*F)(T *)>
struct Free {
    void operator()(T *p) const { F(p); }
};
using Key = std::unique_ptr<EVP_PKEY, Free<EVP_PKEY, EVP_PKEY_free>>;
using Cert = std::unique_ptr<X509, Free<X509, X509_free>>;
using Bio = std::unique_ptr<BIO, Free<BIO, BIO_free_all>>;

QByteArray drain(BIO *b)
{
    char *data = nullptr;
    // The pointer leads into the BIO's own buffer, so the bytes are copied before the BIO is
    // freed.
    const long n = BIO_get_mem_data(b, &data);
    return QByteArray(data, qsizetype(n));
}

void addExtension(X509 *x, X509 *issuer, int nid, const QString &value)
{
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, issuer, x, nullptr, nullptr, 0);
    X509_EXTENSION *e = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value.toLatin1().constData());
    if (!e)
        qFatal("bad certificate extension %s", qPrintable(value));
    // The certificate stores a copy, so the extension is still ours to free; -1 appends it at the
    // end.
    X509_add_ext(x, e, -1);
    X509_EXTENSION_free(e);
}
}

Made Make(const Recipe &recipe)
{
    Key key(EVP_EC_gen("P-256"));
    if (!key)
        qFatal("no EC key");
    Cert x(X509_new());
    // The field counts from zero: 2 means X.509 version 3, which extensions require.
    X509_set_version(x.get(), 2);
    // Counts on through the whole run, so each certificate has its own serial number, from 1001
    // upwards.
    static long serial = 1000;
    ASN1_INTEGER_set(X509_get_serialNumber(x.get()), ++serial);
    // Days become seconds from now: the default -1 gives -86400, a start one day ago. Two negative
    // values make an expired certificate.
    X509_gmtime_adj(X509_getm_notBefore(x.get()), long(recipe.validFromDays) * 86400);
    X509_gmtime_adj(X509_getm_notAfter(x.get()), long(recipe.validToDays) * 86400);
    X509_set_pubkey(x.get(), key.get());
    X509_NAME *name = X509_get_subject_name(x.get());
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_UTF8,
                               reinterpret_cast<const unsigned char *>(recipe.commonName.toUtf8().constData()), -1, -1, 0);

    Cert issuerCert;
    Key issuerKey;
    if (recipe.issuer) {
        // The issuer is held as Qt objects, so it goes through PEM to become OpenSSL ones again.
        const QByteArray certPem = recipe.issuer->certificate.toPem(), keyPem = recipe.issuer->key.toPem();
        Bio cb(BIO_new_mem_buf(certPem.constData(), int(certPem.size())));
        Bio kb(BIO_new_mem_buf(keyPem.constData(), int(keyPem.size())));
        issuerCert.reset(PEM_read_bio_X509(cb.get(), nullptr, nullptr, nullptr));
        issuerKey.reset(PEM_read_bio_PrivateKey(kb.get(), nullptr, nullptr, nullptr));
        if (!issuerCert || !issuerKey)
            qFatal("issuer unreadable");
        X509_set_issuer_name(x.get(), X509_get_subject_name(issuerCert.get()));
    } else {
        X509_set_issuer_name(x.get(), name);
    }
    X509 *signer = issuerCert ? issuerCert.get() : x.get();
    addExtension(x.get(), signer, NID_basic_constraints,
                 recipe.authority ? QStringLiteral("critical,CA:TRUE") : QStringLiteral("CA:FALSE"));
    // "hash" is worked out from the public key, which must therefore be set by now.
    addExtension(x.get(), signer, NID_subject_key_identifier, QStringLiteral("hash"));
    if (recipe.authority)
        addExtension(x.get(), signer, NID_key_usage, QStringLiteral("critical,keyCertSign,cRLSign"));
    else
        addExtension(x.get(), signer, NID_ext_key_usage, QStringLiteral("serverAuth"));
    if (!recipe.altNames.isEmpty())
        addExtension(x.get(), signer, NID_subject_alt_name, recipe.altNames.join(u','));
    // Signing comes last because the signature covers every field and extension set above.
    if (!X509_sign(x.get(), issuerKey ? issuerKey.get() : key.get(), EVP_sha256()))
        qFatal("signing failed");

    Bio cout(BIO_new(BIO_s_mem())), kout(BIO_new(BIO_s_mem()));
    PEM_write_bio_X509(cout.get(), x.get());
    PEM_write_bio_PrivateKey(kout.get(), key.get(), nullptr, nullptr, 0, nullptr, nullptr);
    Made m;
    m.certificate = QSslCertificate(drain(cout.get()), QSsl::Pem);
    m.key = QSslKey(drain(kout.get()), QSsl::Ec, QSsl::Pem);
    if (m.certificate.isNull() || m.key.isNull())
        qFatal("made certificate unreadable");
    return m;
}

QString OpenSslFingerprint(const QSslCertificate &certificate)
{
    const QByteArray der = certificate.toDer();
    const auto *p = reinterpret_cast<const unsigned char *>(der.constData());
    // d2i_X509 moves the pointer it is given past the bytes it read, hence the separate p.
    Cert x(d2i_X509(nullptr, &p, long(der.size())));
    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned int n = 0;
    X509_digest(x.get(), EVP_sha256(), md, &n);
    QStringList hex;
    // Each byte is padded to two digits, so 10 becomes "0A".
    for (unsigned int i = 0; i < n; ++i)
        hex << QStringLiteral("%1").arg(md[i], 2, 16, QLatin1Char('0')).toUpper();
    return hex.join(u':');
}

TlsServer::TlsServer(const Made &made) : m_made(made)
{
    listen(QHostAddress::LocalHost, 0);
}

void TlsServer::incomingConnection(qintptr descriptor)
{
    ++connections;
    auto *s = new QSslSocket(this);
    s->setSocketDescriptor(descriptor);
    s->setLocalCertificate(m_made.certificate);
    s->setPrivateKey(m_made.key);
    // The server asks the client for no certificate of its own.
    s->setPeerVerifyMode(QSslSocket::VerifyNone);
    connect(s, &QSslSocket::encrypted, s, [this, s] {
        ++encrypted;
        s->write(greeting);
    });
    connect(s, &QSslSocket::disconnected, s, &QObject::deleteLater);
    s->startServerEncryption();
}

}
