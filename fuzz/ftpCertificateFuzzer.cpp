// A server's certificate as the mirror shows it when it cannot be verified: the input is
// the certificate (DER) a server presents. Besides never crashing: its fingerprint is the
// SHA-256 of those bytes as openssl writes it; its subject and names are bounded (as many
// names as a log line takes, each "DNS:" or "IP:" and at most maxTextBytes of the
// certificate's text); the text a log line shows holds no control character and no more
// than its parts can make; the same certificate noted again changes nothing; and what the run
// says when it cannot be verified, as its own or as the authority a chain stopped at, whatever
// the chain's error, holds no control character.

#include "ftpPathRules.h"
#include "kqFtpTls.h"

#include <openssl/evp.h>
#include <openssl/x509.h>

#include <QByteArray>
#include <cstddef>
#include <cstdint>

namespace {

// The SHA-256 of the certificate's own encoding, as openssl x509 -fingerprint writes it.
QString expectedFingerprint(X509* certificate) {
    unsigned char* encoded = nullptr;
    const int size = i2d_X509(certificate, &encoded);
    if (size <= 0) return {};
    unsigned char digest[32];
    unsigned int digestSize = 0;
    EVP_Digest(encoded, size_t(size), digest, &digestSize, EVP_sha256(), nullptr);
    OPENSSL_free(encoded);
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(digest), int(digestSize)).toHex(':').toUpper());
}

// The most characters kqFtpShownCertificate can make: the subject and each name shown
// (120 characters, each escaped in at most 6, and "..."), ", " between them, the fingerprint.
constexpr qsizetype maxShown = (1 + _kqFtpTlsWatch::maxNames) * (120 * 6 + 3 + 2) + 10 + 95;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const unsigned char* read = data;
    X509* certificate = d2i_X509(nullptr, &read, long(size));
    if (!certificate) return 0;
    _kqFtpTlsWatch watch;
    kqFtpNoteCertificate(watch, certificate);
    const QString fingerprint = expectedFingerprint(certificate);
    check(fingerprint.size() == 95 && watch.sha256 == fingerprint);
    check(watch.subject.size() <= _kqFtpTlsWatch::maxTextBytes);
    check(watch.issuer.size() <= _kqFtpTlsWatch::maxTextBytes);
    check(watch.names.size() <= _kqFtpTlsWatch::maxNames);
    for (const QString& name : watch.names)
        check((name.startsWith(QLatin1StringView("DNS:")) || name.startsWith(QLatin1StringView("IP:"))) &&
              name.size() <= 4 + _kqFtpTlsWatch::maxTextBytes);
    const QString shown = kqFtpShownCertificate(watch);
    check(!holdsControlCharacter(shown) && shown.size() <= maxShown && shown.endsWith(fingerprint));
    const QString subject = watch.subject, sha256 = watch.sha256;
    const QStringList names = watch.names;
    kqFtpNoteCertificate(watch, certificate);
    check(watch.subject == subject && watch.names == names && watch.sha256 == sha256);
    for (const int chainError : {0, X509_V_ERR_DEPTH_ZERO_SELF_SIGNED_CERT, X509_V_ERR_CERT_HAS_EXPIRED,
                                 X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT_LOCALLY, X509_V_ERR_SELF_SIGNED_CERT_IN_CHAIN})
        for (const bool asAuthority : {false, true}) {
            // A watch holds the sessions of its connections, and is not copied.
            _kqFtpTlsWatch failed;
            kqFtpNoteCertificate(failed, certificate);
            failed.chainError = chainError;
            if (asAuthority) {
                failed.authoritySubject = watch.subject;
                failed.authoritySha256 = watch.sha256;
            }
            check(!holdsControlCharacter(kqFtpCertificateFailure(failed, QStringLiteral("SSL certificate problem"))));
        }
    X509_free(certificate);
    return 0;
}
