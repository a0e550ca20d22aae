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

// How the peer of `socket` ended the connection, as the system's state of it tells (the error
// a reset leaves is not read: the upload's end is judged by it later, _kqFtpControlConnection):
// reset it (closed), or closed its side.
struct PeerEnd {
    bool ended = false;
    bool reset = false;
};
PeerEnd peerEnd(int socket) {
    tcp_info info{};
    socklen_t size = sizeof info;
    if (::getsockopt(socket, IPPROTO_TCP, TCP_INFO, &info, &size) != 0) return {};
    return {info.tcpi_state == tcpClosed || info.tcpi_state == tcpCloseWait || info.tcpi_state == tcpLastAck,
            info.tcpi_state == tcpClosed};
}

}  // namespace

void _kqFtpDataConnection::begins(SSL* ssl, int dataSocket) {
    *this = {};
    connection = ssl;
    socket = dataSocket;
}

void _kqFtpDataConnection::received(int contentType, const unsigned char* message, size_t size) {
    heard = true;
    spokeTls = spokeTls || contentType == SSL3_RT_ALERT || contentType == SSL3_RT_HANDSHAKE;
    // An alert's level and description: TLS's close, and a user's end, refuse nothing.
    if (contentType != SSL3_RT_ALERT || size < 2) return;
    tlsClosed = tlsClosed || message[1] == SSL3_AD_CLOSE_NOTIFY;
    alerted = alerted || (message[1] != SSL3_AD_CLOSE_NOTIFY && message[1] != SSL_AD_USER_CANCELLED);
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
    if (!connection || closed != socket) return;
    const PeerEnd end = peerEnd(closed);
    ended = end.ended;
    reset = end.reset;
    socket = -1;  // a later socket may take its number
}

bool _kqFtpDataConnection::dropsWrites() {
    dropping = dropping || (done && socket >= 0 && peerEnd(socket).reset);
    return dropping;
}

QString _kqFtpDataConnection::howItBroke(int curlResult) const {
    if (failure(curlResult, 0) != Failure::broken) return {};
    if (ended)
        return QStringLiteral("the data connection was %1 %2 its handshake")
            .arg(reset ? QStringLiteral("reset") : QStringLiteral("ended"),
                 done ? QStringLiteral("after") : QStringLiteral("during"));
    if (curlResult == CURLE_OPERATION_TIMEDOUT)
        return QStringLiteral("the data connection's handshake stalled after the server's hello");
    return {};
}

_kqFtpDataConnection::Failure _kqFtpDataConnection::failure(int curlResult, int answer) const {
    if (curlResult == CURLE_OK || !connection) return Failure::none;
    if (curlResult == CURLE_PEER_FAILED_VERIFICATION || chainError != 0 || namesRefused) return Failure::notEncrypted;
    const bool serverDecided = done || alerted;
    if ((answer == replyTlsDataRefused || answer == replyDataConnectionFailed) && !resumed && serverDecided)
        return Failure::refused;
    if (alerted && !done) return Failure::notEncrypted;
    // Ended by the peer, which spoke TLS or nothing: no handshake failed, a connection did.
    if (ended && (spokeTls || !heard)) return Failure::broken;
    if (done) return Failure::none;
    if (heard && !spokeTls) return Failure::notEncrypted;  // plain text
    // Nothing in time: after the server's hello the handshake stalled; without a word to the
    // client's hello, the peer took it for something else.
    if (curlResult == CURLE_OPERATION_TIMEDOUT) return spokeTls ? Failure::broken : Failure::notEncrypted;
    if (curlResult == CURLE_RECV_ERROR || curlResult == CURLE_SEND_ERROR) return Failure::broken;
    return kqFtpIsHandshakeFailure(curlResult) ? Failure::notEncrypted : Failure::none;
}
