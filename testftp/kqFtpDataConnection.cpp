#include "kqFtpDataConnection.h"

#include "kqFtpTls.h"

#include <curl/curl.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <linux/tcp.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cstdint>

namespace {

// The replies by which a server refuses a data connection's TLS: vsftpd's ("522 SSL
// connection failed: session reuse required"), and proftpd's after the handshake ("425 Unable
// to build data connection: Operation not permitted").
constexpr int replyTlsDataRefused = 522;
constexpr int replyDataConnectionFailed = 425;

// Linux's TCP states (TCP_INFO) in which the peer has ended the connection: reset (or ended
// both ways), its end came, our end went after it.
constexpr uint8_t tcpClosed = 7, tcpCloseWait = 8, tcpLastAck = 9;

// Whether the peer of `socket` ended the connection: reset it (closed) or closed its side. The
// error a reset leaves is not read: the upload's end is judged by it later
// (_kqFtpControlConnection).
bool peerEnded(int socket) {
    tcp_info info{};
    socklen_t size = sizeof info;
    if (::getsockopt(socket, IPPROTO_TCP, TCP_INFO, &info, &size) != 0) return false;
    return info.tcpi_state == tcpClosed || info.tcpi_state == tcpCloseWait || info.tcpi_state == tcpLastAck;
}

}  // namespace

void _kqFtpDataConnection::begins(SSL* ssl, int dataSocket) {
    *this = {};
    connection = ssl;
    socket = dataSocket;
}

void _kqFtpDataConnection::received(int contentType) {
    heard = true;
    alerted = alerted || contentType == SSL3_RT_ALERT;
    spokeTls = spokeTls || alerted || contentType == SSL3_RT_HANDSHAKE;
}

void _kqFtpDataConnection::handshakeDone() {
    done = true;
    resumed = SSL_session_reused(connection) == 1;
}

void _kqFtpDataConnection::certificateRefused(int error) {
    if (chainError == 0) chainError = error;
}

void _kqFtpDataConnection::passiveAgain() { namesRefused = namesRefused || (connection && done); }

QString _kqFtpDataConnection::certificateProblem() const {
    if (chainError != 0)
        return QStringLiteral("SSL certificate problem: ") + QLatin1StringView(X509_verify_cert_error_string(chainError));
    if (namesRefused) return QStringLiteral("SSL: no name of the certificate matches the server's name");
    return {};
}

void _kqFtpDataConnection::closes(int closed) {
    if (connection && closed == socket) ended = peerEnded(closed);
}

_kqFtpDataConnection::Failure _kqFtpDataConnection::failure(int curlResult, int answer) const {
    if (curlResult == CURLE_OK || !connection) return Failure::none;
    if (curlResult == CURLE_PEER_FAILED_VERIFICATION || chainError != 0 || namesRefused) return Failure::notEncrypted;
    const bool serverDecided = done || alerted;
    if ((answer == replyTlsDataRefused || answer == replyDataConnectionFailed) && !resumed && serverDecided)
        return Failure::refused;
    // Ended by the peer, which spoke TLS or nothing: no handshake failed, a connection did.
    if (ended && (spokeTls || !heard)) return Failure::broken;
    if (done) return Failure::none;
    const bool handshakeStopped = kqFtpIsHandshakeFailure(curlResult) || curlResult == CURLE_OPERATION_TIMEDOUT ||
                                  curlResult == CURLE_RECV_ERROR || curlResult == CURLE_SEND_ERROR;
    return handshakeStopped ? Failure::notEncrypted : Failure::none;
}
