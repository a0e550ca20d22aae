#include "kqFtpTls.h"

#include "kqFtpNames.h"

#include <curl/curl.h>
#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <arpa/inet.h>
#include <netinet/in.h>

static_assert(kqFtpTls12 == TLS1_2_VERSION && kqFtpTls13 == TLS1_3_VERSION, "OpenSSL's version numbers");

namespace {

// The slot of a context that names its watch.
int watchIndex() {
    static const int index = SSL_CTX_get_ex_new_index(0, nullptr, nullptr, nullptr, nullptr);
    return index;
}

_kqFtpTlsWatch* watchOf(const SSL* ssl) {
    return static_cast<_kqFtpTlsWatch*>(SSL_CTX_get_ex_data(SSL_get_SSL_CTX(ssl), watchIndex()));
}

// Text from a certificate, as many bytes as a log line takes of it: Latin-1, never
// trusted (a log line shows it escaped).
QString boundedText(const char* data, int size) {
    return QString::fromLatin1(data, qMin(size, _kqFtpTlsWatch::maxTextBytes));
}

QString subjectOf(X509* certificate) {
    BIO* text = BIO_new(BIO_s_mem());
    if (!text) return {};
    X509_NAME_print_ex(text, X509_get_subject_name(certificate), 0, XN_FLAG_RFC2253);
    char* data = nullptr;
    const long size = BIO_get_mem_data(text, &data);
    QString subject = boundedText(data, int(qMin(size, long(_kqFtpTlsWatch::maxTextBytes))));
    BIO_free(text);
    return subject;
}

QStringList namesOf(X509* certificate) {
    QStringList names;
    auto* all = static_cast<GENERAL_NAMES*>(X509_get_ext_d2i(certificate, NID_subject_alt_name, nullptr, nullptr));
    if (!all) return names;
    for (int i = 0; i < sk_GENERAL_NAME_num(all) && names.size() < _kqFtpTlsWatch::maxNames; ++i) {
        const GENERAL_NAME* name = sk_GENERAL_NAME_value(all, i);
        if (name->type == GEN_DNS) {
            const ASN1_STRING* dns = name->d.dNSName;
            names << QStringLiteral("DNS:") +
                         boundedText(reinterpret_cast<const char*>(ASN1_STRING_get0_data(dns)), ASN1_STRING_length(dns));
        } else if (name->type == GEN_IPADD) {
            const ASN1_STRING* ip = name->d.iPAddress;
            const int family = ASN1_STRING_length(ip) == 4 ? AF_INET : ASN1_STRING_length(ip) == 16 ? AF_INET6 : 0;
            char text[INET6_ADDRSTRLEN] = {};
            if (family && inet_ntop(family, ASN1_STRING_get0_data(ip), text, sizeof(text)))
                names << QStringLiteral("IP:") + QString::fromLatin1(text);
        }
    }
    GENERAL_NAMES_free(all);
    return names;
}

QString fingerprintOf(X509* certificate) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    if (!X509_digest(certificate, EVP_sha256(), digest, &size)) return {};
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(digest), int(size)).toHex(':').toUpper());
}

// OpenSSL's verification of each certificate of the chain: the server's own is noted,
// the verdict stays OpenSSL's.
int noteVerification(int verified, X509_STORE_CTX* store) {
    auto* ssl = static_cast<SSL*>(X509_STORE_CTX_get_ex_data(store, SSL_get_ex_data_X509_STORE_CTX_idx()));
    _kqFtpTlsWatch* watch = ssl ? watchOf(ssl) : nullptr;
    if (!watch) return verified;
    if (!verified) {
        watch->chainRefused = true;
        const int error = X509_STORE_CTX_get_error(store);
        watch->outOfDate |= error == X509_V_ERR_CERT_HAS_EXPIRED || error == X509_V_ERR_CERT_NOT_YET_VALID;
    }
    if (X509* server = X509_STORE_CTX_get0_cert(store)) kqFtpNoteCertificate(*watch, server);
    return verified;
}

void noteHandshake(const SSL* ssl, int where, int) {
    _kqFtpTlsWatch* watch = watchOf(ssl);
    if (!watch) return;
    if (where & SSL_CB_HANDSHAKE_START) watch->chainRefused = watch->outOfDate = false;
    if (where & SSL_CB_HANDSHAKE_DONE) watch->version = SSL_version(ssl);
}

}  // namespace

void kqFtpNoteCertificate(_kqFtpTlsWatch& watch, X509* certificate) {
    const QString fingerprint = fingerprintOf(certificate);
    if (fingerprint == watch.sha256) return;  // OpenSSL asks once for each certificate of the chain
    watch.sha256 = fingerprint;
    watch.subject = subjectOf(certificate);
    watch.names = namesOf(certificate);
}

QString kqFtpShownCertificate(const _kqFtpTlsWatch& watch) {
    if (watch.noCertificate()) return {};
    QStringList shown{shownName(watch.subject)};
    for (const QString& name : watch.names) shown << shownName(name);
    return shown.join(QLatin1StringView(", ")) + QStringLiteral(", SHA-256 ") + watch.sha256;
}

int kqFtpWatchTls(void*, void* sslContext, void* watch) {
    auto* context = static_cast<SSL_CTX*>(sslContext);
    if (watchIndex() < 0 || !SSL_CTX_set_ex_data(context, watchIndex(), watch)) return CURLE_OK;
    SSL_CTX_set_verify(context, SSL_CTX_get_verify_mode(context), noteVerification);
    SSL_CTX_set_info_callback(context, noteHandshake);
    return CURLE_OK;
}

bool kqFtpIsHandshakeFailure(int curlResult) {
    switch (curlResult) {
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_CLIENTCERT: return true;
    default: return false;
    }
}
