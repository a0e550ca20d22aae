#pragma once
// What the TLS handshakes of a connection show: the server's certificate, as it was
// presented, also when it failed verification (libcurl's CURLOPT_CERTINFO only reads it
// after a handshake that succeeded), whether it failed, and the protocol version agreed.
// Read from OpenSSL's own callbacks on each connection's context (libcurl's
// CURLOPT_SSL_CTX_FUNCTION), which also give each data connection the session it takes up
// (kqFtpTlsSessions.h).

#include "kqFtpDataConnection.h"
#include "kqFtpTlsSessions.h"

#include <QString>
#include <QStringList>

struct ssl_st;  // OpenSSL's SSL

struct _kqFtpTlsWatch {
    // The server's certificate of the last handshake that showed one.
    QString subject;    // "CN=kqtestFtp test server", as RFC 2253 writes it
    QStringList names;  // its subject alternative names: "IP:127.0.0.1", "DNS:elsewhere.invalid"
    QString sha256;     // its SHA-256 fingerprint: "3A:5F:...", as openssl x509 -fingerprint writes it
    QString issuer;     // the subject of the authority that signed it
    // Why OpenSSL refused the chain of the last handshake (X509_V_ERR_*: unknown authority,
    // signed by itself, expired), 0 when it did not: a certificate that failed only
    // libcurl's check of the host name passed it.
    int chainError = 0;
    // The authority the chain was refused at, when that is not the server's certificate:
    // the top certificate the server sent, which no trusted one signed.
    QString authoritySubject, authoritySha256;
    // The fingerprint of the certificate the first connection verified (since the watch
    // was made): a later connection that meets another one says so.
    QString firstVerified;
    // The protocol version of the last handshake completed (0x0303 TLS 1.2, 0x0304 TLS
    // 1.3), 0 before one: whatever a connection went on to send after it went encrypted.
    int version = 0;
    // A handshake began: the server, or whatever answered for it, took TLS.
    bool begun = false;
    // A store's data connection ends without TLS's close (close_notify, which tells the
    // server that what it got is whole) unless libcurl handed it every byte: the handshake
    // that begins once uploadDataComes is that connection's (see kqFtpUploadDataComes).
    bool uploadDataComes = false;
    ssl_st* uploadData = nullptr;

    // The session the data connections of the control connection offer (kqFtpTlsSessions.h),
    // and the data connection of the operation in progress, until libcurl closes it (the
    // handshake that begins once dataComes is a data connection's; any other is a new control
    // connection's).
    _kqFtpTlsSessions sessions;
    bool dataComes = false;
    _kqFtpDataConnection data;
    // The socket libcurl opened last: a data connection's, once its handshake begins, or the
    // control connection's, once its own begins.
    int lastSocket = -1;
    // The control connection, libcurl's from its handshake until libcurl closes it.
    struct ControlConnection {
        ssl_st* ssl = nullptr;
        int socket = -1;
    } control;
    // What the last control connection's handshake showed and how that connection ended, kept
    // until the next one begins: judged as a data connection is (kqFtpDataConnection.h).
    _kqFtpDataConnection controlHandshake;

    // The certificate has not been seen.
    bool noCertificate() const { return sha256.isEmpty(); }
    // Whether a handshake has been completed: ftps://, or AUTH TLS taken, whatever its
    // reply code said.
    bool encrypted() const { return version != 0; }
    // The certificate of the last handshake is out of its validity period (expired, or not
    // valid yet).
    bool outOfDate() const;
    // An operation begins: no data connection of its own yet.
    void operationStarts() { data = {}; }
    // libcurl closes `socket`: the data connection's notes how it ended, the control
    // connection's is gone.
    void socketCloses(int socket);
    // An operation ended with libcurl's `curlResult`: the certificate of a handshake it
    // completed was verified, unless the result says otherwise.
    void operationEnded(int curlResult);

    // Bounds of what a certificate from a server gives to a log line.
    static constexpr int maxNames = 8;
    static constexpr int maxTextBytes = 256;
};

// The environment variable that names a file of certificates (PEM) trusted besides the
// system's certificate store (the one OpenSSL's own tools read).
constexpr const char* kqFtpCaFileVariable = "SSL_CERT_FILE";

struct x509_st;  // OpenSSL's X509

// Notes a server's certificate (its subject, names and fingerprint) in `watch`.
void kqFtpNoteCertificate(_kqFtpTlsWatch& watch, x509_st* certificate);
// The certificate as a log line shows it, made of what a server sent but escaped and
// bounded: "CN=kqtestFtp test server, IP:127.0.0.1, SHA-256 3A:5F:...". Empty when none
// was seen.
QString kqFtpShownCertificate(const _kqFtpTlsWatch& watch);
// Why the server's certificate could not be verified (libcurl's `words`), what it was (its
// subject, names and SHA-256 fingerprint) and what to do, as it fits the failure: trust it,
// or the authority the chain stopped at; have the server send its whole chain; write the
// name it is for; have it renewed; and, where it is not the certificate the first
// connection verified, that something else may answer for the server.
QString kqFtpCertificateFailure(const _kqFtpTlsWatch& watch, const QString& words);

// libcurl's CURLOPT_SSL_CTX_FUNCTION (OpenSSL only): watches the handshakes of the
// connection whose context `sslContext` is for `watch` (a _kqFtpTlsWatch). Verification
// stays as libcurl set it.
int kqFtpWatchTls(void* curl, void* sslContext, void* watch);

// The TLS version numbers of _kqFtpTlsWatch::version.
constexpr int kqFtpTls12 = 0x0303;
constexpr int kqFtpTls13 = 0x0304;

// The handshake that begins next is that of a store's data connection (the server's answer
// to PASV came): it ends without TLS's close, as a reset connection does, until
// kqFtpUploadDataWhole says that libcurl handed it every byte.
inline void kqFtpUploadDataComes(_kqFtpTlsWatch& watch) { watch.uploadDataComes = true; }
// The handshake that begins next is a data connection's (the server answered PASV or EPSV).
inline void kqFtpDataConnectionComes(_kqFtpTlsWatch& watch) { watch.dataComes = true; }
void kqFtpUploadDataWhole(_kqFtpTlsWatch& watch);

// The handshake of a store's data connection begins on `ssl`: what libcurl writes on it goes
// through the watch, so that once the handshake completed, a connection its peer reset in the
// middle (a server that cannot write the file closes it unread, and answers why on the control
// connection) takes what is left and sends it nowhere (_kqFtpDataConnection::dropsWrites):
// libcurl ends the transfer as it ends a whole one and reads that answer itself, keeping the
// control connection, which a send that failed would cost.
void kqFtpWatchUploadWrites(_kqFtpTlsWatch& watch, ssl_st* ssl);

// Reads what came on the control connection (the server's replies, in plain text) into
// `buffer`, past libcurl, which is about to close the connection unread (a transfer failed):
// the bytes read, 0 when nothing is there yet, -1 at its end or where there is none. Nothing
// goes to the server: what OpenSSL would send there is dropped.
long kqFtpReadControlConnection(_kqFtpTlsWatch& watch, char* buffer, int size);
// The same, without taking what it reads from the connection, which goes on: the next read
// of libcurl's gets it.
long kqFtpPeekControlConnection(_kqFtpTlsWatch& watch, char* buffer, int size);

// Whether a libcurl result is a failed TLS handshake, but for a certificate that could not
// be verified (CURLE_PEER_FAILED_VERIFICATION).
bool kqFtpIsHandshakeFailure(int curlResult);
