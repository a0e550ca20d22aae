#include "kqFtpTls.h"

#include "kqFtpNames.h"

#include <curl/curl.h>
#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <openssl/err.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <utility>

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

// A name of a certificate (its subject, its issuer's), as RFC 2253 writes it.
QString nameText(const X509_NAME* name) {
    BIO* text = BIO_new(BIO_s_mem());
    if (!text) return {};
    X509_NAME_print_ex(text, name, 0, XN_FLAG_RFC2253);
    char* data = nullptr;
    const long size = BIO_get_mem_data(text, &data);
    QString shown = boundedText(data, int(qMin(size, long(_kqFtpTlsWatch::maxTextBytes))));
    BIO_free(text);
    return shown;
}

QString subjectOf(X509* certificate) { return nameText(X509_get_subject_name(certificate)); }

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

// OpenSSL's verification of each certificate of the chain: the server's own is noted, and
// where the chain is refused, why and at which authority; the verdict stays OpenSSL's.
int noteVerification(int verified, X509_STORE_CTX* store) {
    auto* ssl = static_cast<SSL*>(X509_STORE_CTX_get_ex_data(store, SSL_get_ex_data_X509_STORE_CTX_idx()));
    _kqFtpTlsWatch* watch = ssl ? watchOf(ssl) : nullptr;
    if (!watch) return verified;
    if (!verified && watch->data.is(ssl)) watch->data.certificateRefused(X509_STORE_CTX_get_error(store));
    if (!verified && watch->chainError == 0) {
        watch->chainError = X509_STORE_CTX_get_error(store);
        X509* stoppedAt = X509_STORE_CTX_get_current_cert(store);
        if (stoppedAt && X509_STORE_CTX_get_error_depth(store) > 0) {
            watch->authoritySubject = subjectOf(stoppedAt);
            watch->authoritySha256 = fingerprintOf(stoppedAt);
        }
    }
    if (X509* server = X509_STORE_CTX_get0_cert(store)) kqFtpNoteCertificate(*watch, server);
    return verified;
}

// What libcurl writes on a store's data connection (kqFtpWatchUploadWrites), before its own
// BIO: sent by it, or nowhere once the data connection drops what is left.
int writeUploadData(BIO* bio, const char* bytes, int size) {
    auto* watch = static_cast<_kqFtpTlsWatch*>(BIO_get_data(bio));
    BIO_clear_retry_flags(bio);
    if (watch->data.sentNowhere()) return size;
    const int written = BIO_write(BIO_next(bio), bytes, size);
    BIO_copy_next_retry(bio);
    // A send that failed as the peer's end came (asked of the socket only then: a send to a
    // socket its peer reset always fails).
    if (written <= 0 && !BIO_should_retry(bio) && watch->data.dropsWrites()) {
        BIO_clear_retry_flags(bio);
        return size;
    }
    return written;
}

int readUploadData(BIO* bio, char* bytes, int size) {
    BIO_clear_retry_flags(bio);
    const int read = BIO_read(BIO_next(bio), bytes, size);
    BIO_copy_next_retry(bio);
    return read;
}

long controlUploadData(BIO* bio, int command, long number, void* pointer) {
    return BIO_ctrl(BIO_next(bio), command, number, pointer);
}

int createUploadData(BIO* bio) {
    BIO_set_init(bio, 1);
    return 1;
}

BIO_METHOD* uploadDataMethod() {
    static BIO_METHOD* const method = [] {
        BIO_METHOD* made = BIO_meth_new(BIO_get_new_index() | BIO_TYPE_FILTER, "kqtestFtp store data");
        if (made) {
            BIO_meth_set_write(made, writeUploadData);
            BIO_meth_set_read(made, readUploadData);
            BIO_meth_set_ctrl(made, controlUploadData);
            BIO_meth_set_create(made, createUploadData);
        }
        return made;
    }();
    return method;
}

void noteHandshake(const SSL* ssl, int where, int) {
    _kqFtpTlsWatch* watch = watchOf(ssl);
    if (!watch) return;
    if (where & SSL_CB_HANDSHAKE_START) {
        // OpenSSL hands its callbacks the connection as const; it is libcurl's, alive until
        // libcurl closes it, and takes its session before its first message goes.
        SSL* connection = const_cast<SSL*>(ssl);
        if (std::exchange(watch->dataComes, false)) {
            watch->data.begins(connection, watch->lastSocket);
            watch->sessions.offerTo(connection);
            // The control connection's certificate passed, or no data connection would come.
            if (watch->firstVerified.isEmpty() && watch->encrypted()) watch->firstVerified = watch->sha256;
        } else {
            watch->sessions.controlConnectionStarts();
            watch->control = {connection, watch->lastSocket};
            watch->controlHandshake.begins(connection, watch->lastSocket);
            watch->data = {};
        }
        if (std::exchange(watch->uploadDataComes, false)) {
            watch->uploadData = connection;
            SSL_set_quiet_shutdown(watch->uploadData, 1);
            kqFtpWatchUploadWrites(*watch, connection);
        }
        watch->begun = true;
        watch->chainError = 0;
        watch->authoritySubject.clear();
        watch->authoritySha256.clear();
    }
    if (where & SSL_CB_HANDSHAKE_DONE) {
        watch->version = SSL_version(ssl);
        if (watch->data.is(ssl)) watch->data.handshakeDone();
        if (watch->controlHandshake.is(ssl)) watch->controlHandshake.handshakeDone();
    }
}

// Every message (and record header) a connection sends or receives.
void noteMessage(int written, int, int contentType, const void* message, size_t size, SSL* ssl, void*) {
    _kqFtpTlsWatch* watch = watchOf(ssl);
    if (!watch || written) return;
    const auto* bytes = static_cast<const unsigned char*>(message);
    if (watch->data.is(ssl)) watch->data.received(contentType, bytes, size);
    if (watch->controlHandshake.is(ssl)) watch->controlHandshake.received(contentType, bytes, size);
}

// OpenSSL's new session of a connection (the client side's cache is this): the control
// connection's is kept, a data connection's is not needed.
int takeSession(SSL* ssl, SSL_SESSION* session) {
    _kqFtpTlsWatch* watch = watchOf(ssl);
    if (!watch || ssl != watch->control.ssl) return 0;
    watch->sessions.take(session);
    return 1;
}

// Whether a chain error says that no trusted authority signed the top of what the server
// sent.
bool authorityUnknown(int chainError) {
    return chainError == X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT ||
           chainError == X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT_LOCALLY ||
           chainError == X509_V_ERR_SELF_SIGNED_CERT_IN_CHAIN;
}

// What to do about a certificate that could not be verified, as the failure tells.
QString certificateAdvice(const _kqFtpTlsWatch& watch) {
    const QString trustIn = QStringLiteral("in the system's certificate store or in the file %1 names")
                                .arg(QLatin1StringView(kqFtpCaFileVariable));
    // Another certificate than the run verified first: no advice to trust it.
    if (!watch.firstVerified.isEmpty() && !watch.noCertificate() && watch.firstVerified != watch.sha256)
        return QStringLiteral("not the certificate the run's first connection verified (SHA-256 %1): something else "
                              "may answer for the server; trust it only once the server's owner confirms the change")
            .arg(watch.firstVerified);
    if (watch.outOfDate())
        return QStringLiteral("the server needs a certificate that is valid now (or the clocks are wrong)");
    if (!watch.noCertificate() && watch.chainError == 0) {
        // A chain that passed: the certificate is for another name than fServer's.
        QStringList names;
        for (const QString& name : watch.names) names << shownName(QStringView(name).sliced(name.indexOf(u':') + 1));
        if (!names.isEmpty())
            return QStringLiteral("write the name it is for in fServer: %1").arg(names.join(QLatin1StringView(", ")));
    }
    if (authorityUnknown(watch.chainError)) {
        // The authority the server sent last is what a user would trust, not the server's
        // own certificate.
        if (!watch.authoritySha256.isEmpty())
            return QStringLiteral("trust its authority %1, SHA-256 %2, %3")
                .arg(shownName(watch.authoritySubject), watch.authoritySha256, trustIn);
        // The server sent its certificate alone, and it is not signed by a trusted one.
        if (watch.chainError != X509_V_ERR_SELF_SIGNED_CERT_IN_CHAIN && !watch.issuer.isEmpty())
            return QStringLiteral("it came without the certificate of the authority that signed it (%1): the server "
                                  "must send its whole chain")
                .arg(shownName(watch.issuer));
    }
    return QStringLiteral("trust it ") + trustIn;
}

}  // namespace

void kqFtpNoteCertificate(_kqFtpTlsWatch& watch, X509* certificate) {
    const QString fingerprint = fingerprintOf(certificate);
    if (fingerprint == watch.sha256) return;  // OpenSSL asks once for each certificate of the chain
    watch.sha256 = fingerprint;
    watch.subject = subjectOf(certificate);
    watch.names = namesOf(certificate);
    watch.issuer = nameText(X509_get_issuer_name(certificate));
}

bool _kqFtpTlsWatch::outOfDate() const {
    return chainError == X509_V_ERR_CERT_HAS_EXPIRED || chainError == X509_V_ERR_CERT_NOT_YET_VALID;
}

void _kqFtpTlsWatch::socketCloses(int socket) {
    data.closes(socket);
    controlHandshake.closes(socket);
    if (socket == control.socket) control = {};
}

void _kqFtpTlsWatch::operationEnded(int curlResult) {
    uploadDataComes = false;
    uploadData = nullptr;
    dataComes = false;
    if (firstVerified.isEmpty() && encrypted() && !noCertificate() && curlResult != CURLE_PEER_FAILED_VERIFICATION)
        firstVerified = sha256;
}

QString kqFtpShownCertificate(const _kqFtpTlsWatch& watch) {
    if (watch.noCertificate()) return {};
    QStringList shown{shownName(watch.subject)};
    for (const QString& name : watch.names) shown << shownName(name);
    return shown.join(QLatin1StringView(", ")) + QStringLiteral(", SHA-256 ") + watch.sha256;
}

QString kqFtpCertificateFailure(const _kqFtpTlsWatch& watch, const QString& words) {
    QString why = QStringLiteral("the server's certificate could not be verified: ") + words;
    if (!watch.noCertificate()) why += QStringLiteral("; certificate ") + kqFtpShownCertificate(watch);
    return why + QStringLiteral("; ") + certificateAdvice(watch);
}

int kqFtpWatchTls(void*, void* sslContext, void* watch) {
    auto* context = static_cast<SSL_CTX*>(sslContext);
    if (watchIndex() < 0 || !SSL_CTX_set_ex_data(context, watchIndex(), watch)) return CURLE_OK;
    SSL_CTX_set_verify(context, SSL_CTX_get_verify_mode(context), noteVerification);
    SSL_CTX_set_info_callback(context, noteHandshake);
    SSL_CTX_set_msg_callback(context, noteMessage);
    // The control connection's session is kept here (kqFtpTlsSessions.h), not in libcurl's
    // cache, which offers each data connection the last session it got, a data connection's
    // own too.
    SSL_CTX_set_session_cache_mode(context, SSL_SESS_CACHE_CLIENT | SSL_SESS_CACHE_NO_INTERNAL);
    SSL_CTX_sess_set_new_cb(context, takeSession);
    return CURLE_OK;
}

void kqFtpUploadDataWhole(_kqFtpTlsWatch& watch) {
    if (watch.uploadData) SSL_set_quiet_shutdown(watch.uploadData, 0);
}

void kqFtpWatchUploadWrites(_kqFtpTlsWatch& watch, SSL* ssl) {
    BIO* curlBio = SSL_get_wbio(ssl);
    BIO* through = uploadDataMethod() ? BIO_new(uploadDataMethod()) : nullptr;
    if (!curlBio || !through) {
        BIO_free(through);
        return;
    }
    BIO_set_data(through, &watch);
    // The chain holds a reference of libcurl's BIO, which also reads; the write side lets its
    // own go.
    BIO_up_ref(curlBio);
    BIO_push(through, curlBio);
    SSL_set0_wbio(ssl, through);
}

namespace {

// Reads, or with `peek` looks at, what came on the control connection past libcurl (see
// kqFtpReadControlConnection). libcurl's own I/O works only inside its calls: the socket is
// read directly. What OpenSSL would write (an alert, an answer to a key update) goes to the
// socket where the connection goes on (`peek`), else nowhere.
long readPastLibcurl(_kqFtpTlsWatch& watch, char* buffer, int size, bool peek) {
    SSL* ssl = watch.control.ssl;
    BIO* curlRead = ssl ? SSL_get_rbio(ssl) : nullptr;
    BIO* curlWrite = ssl ? SSL_get_wbio(ssl) : nullptr;
    if (!curlRead || !curlWrite) return -1;
    BIO* fromSocket = BIO_new_socket(watch.control.socket, BIO_NOCLOSE);
    BIO* written = peek ? BIO_new_socket(watch.control.socket, BIO_NOCLOSE) : BIO_new(BIO_s_mem());
    if (!fromSocket || !written) {
        BIO_free(fromSocket);
        BIO_free(written);
        return -1;
    }
    // Each set0 takes one reference and lets one of the BIO before go.
    BIO_up_ref(curlRead);
    BIO_up_ref(curlWrite);
    SSL_set0_rbio(ssl, fromSocket);
    SSL_set0_wbio(ssl, written);
    const int got = peek ? SSL_peek(ssl, buffer, size) : SSL_read(ssl, buffer, size);
    const int error = got > 0 ? SSL_ERROR_NONE : SSL_get_error(ssl, got);
    ERR_clear_error();  // what libcurl reads of the queue is its own calls'
    SSL_set0_rbio(ssl, curlRead);
    SSL_set0_wbio(ssl, curlWrite);
    if (got > 0) return got;
    return error == SSL_ERROR_WANT_READ || error == SSL_ERROR_WANT_WRITE ? 0 : -1;
}

}  // namespace

long kqFtpReadControlConnection(_kqFtpTlsWatch& watch, char* buffer, int size) {
    return readPastLibcurl(watch, buffer, size, false);
}

long kqFtpPeekControlConnection(_kqFtpTlsWatch& watch, char* buffer, int size) {
    return readPastLibcurl(watch, buffer, size, true);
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
