/*
 * Makes a key and a self-signed certificate with OpenSSL when the server is constructed, then
 * turns each incoming connection into the server end of a TLS session. The pair crosses from
 * OpenSSL to Qt as PEM text. If making it fails, both members stay null and the constructor
 * reports nothing, so Ready() is how a caller finds out.
 */
#include "Tls.h"

#include <QSslSocket>

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <memory>

namespace {
// Lets unique_ptr release OpenSSL objects, so the early returns below need no cleanup of their
// own.
template <class T, void (*F)(T *)>
struct Free {
    void operator()(T *p) const { F(p); }
};

QByteArray take(BIO *b)
{
    // The pointer leads into the BIO's own memory; QByteArray copies it, so the result outlives
    // the BIO.
    char *data = nullptr;
    const long n = BIO_get_mem_data(b, &data);
    return QByteArray(data, qsizetype(n));
}

bool extend(X509 *x, int nid, const char *value)
{
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    // Issuer and subject are the same certificate, as it signs itself.
    X509V3_set_ctx(&ctx, x, x, nullptr, nullptr, 0);
    X509_EXTENSION *e = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
    if (!e)
        return false;
    const bool ok = X509_add_ext(x, e, -1) == 1;
    // X509_add_ext stores a copy, so this one is still ours to free.
    X509_EXTENSION_free(e);
    return ok;
}

// A fresh P-256 key and a certificate of a year for it, signed by itself. PEM text of both.
bool makeCertificate(QByteArray &certificatePem, QByteArray &keyPem)
{
    std::unique_ptr<EVP_PKEY, Free<EVP_PKEY, EVP_PKEY_free>> key(EVP_EC_gen("P-256"));
    std::unique_ptr<X509, Free<X509, X509_free>> x(X509_new());
    if (!key || !x)
        return false;
    // The field counts from zero: 2 means version 3, which extensions require.
    X509_set_version(x.get(), 2);
    // A random serial number, so that certificates of two starts never look like one.
    unsigned char serial[12];
    if (RAND_bytes(serial, sizeof serial) != 1)
        return false;
    // With the top bit clear the number stays positive in DER without an extra leading zero byte.
    serial[0] &= 0x7F;
    std::unique_ptr<BIGNUM, Free<BIGNUM, BN_free>> number(BN_bin2bn(serial, sizeof serial, nullptr));
    if (!number || !BN_to_ASN1_INTEGER(number.get(), X509_get_serialNumber(x.get())))
        return false;
    // Starts an hour back, so that a client whose clock is a little slow does not find the
    // certificate not yet valid.
    X509_gmtime_adj(X509_getm_notBefore(x.get()), -3600);
    X509_gmtime_adj(X509_getm_notAfter(x.get()), 365L * 86400);
    X509_set_pubkey(x.get(), key.get());
    X509_NAME *name = X509_get_subject_name(x.get());
    X509_NAME_add_entry_by_txt(name, "O", MBSTRING_ASC, reinterpret_cast<const unsigned char *>("Tarnwyck demo game"), -1, -1, 0);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char *>("localhost"), -1, -1, 0);
    X509_set_issuer_name(x.get(), name);
    if (!extend(x.get(), NID_basic_constraints, "CA:FALSE") || !extend(x.get(), NID_ext_key_usage, "serverAuth")
        || !extend(x.get(), NID_subject_alt_name, "DNS:localhost,IP:127.0.0.1"))
        return false;
    // Has to come after every other change, since the signature covers the names, dates, key and
    // extensions.
    if (!X509_sign(x.get(), key.get(), EVP_sha256()))
        return false;
    std::unique_ptr<BIO, Free<BIO, BIO_free_all>> c(BIO_new(BIO_s_mem())), k(BIO_new(BIO_s_mem()));
    if (!PEM_write_bio_X509(c.get(), x.get()) ||
        !PEM_write_bio_PrivateKey(k.get(), key.get(), nullptr, nullptr, 0, nullptr, nullptr))
        return false;
    // Written only once all steps have succeeded; on failure the caller's arrays are left as they
    // were.
    certificatePem = take(c.get());
    keyPem = take(k.get());
    return true;
}
}

TlsServer::TlsServer()
{
    QByteArray certificate, key;
    if (makeCertificate(certificate, key)) {
        m_certificate = QSslCertificate(certificate, QSsl::Pem);
        m_key = QSslKey(key, QSsl::Ec, QSsl::Pem);
    }
}

void TlsServer::incomingConnection(qintptr descriptor)
{
    auto *socket = new QSslSocket(this);
    if (!socket->setSocketDescriptor(descriptor)) {
        delete socket;
        return;
    }
    // Certificate and key must be in place before the handshake is started below.
    socket->setLocalCertificate(m_certificate);
    socket->setPrivateKey(m_key);
    socket->setPeerVerifyMode(QSslSocket::VerifyNone);  // players bring no certificates
    socket->startServerEncryption();
    addPendingConnection(socket);  // what the game writes waits for the handshake
}
