#include "kqFtpControlConnection.h"

#include <curl/curl.h>

#include <algorithm>
#include <linux/sockios.h>
#include <linux/tcp.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>
#include <utility>

namespace {

// libcurl's clock of each reply while the session keeps that of an upload's replies: out of
// its way.
constexpr long replyTimeoutOutOfTheWay = 86400;  // s

// The bytes written to a socket shut for writing that its peer has not acknowledged: the
// queue less its end (the FIN counts as one until it is acknowledged, after every byte).
int64_t waitingBytes(int socket) {
    int queued = 0;
    if (::ioctl(socket, SIOCOUTQ, &queued) != 0) return 0;
    return std::max(queued - 1, 0);
}

// What the system tells of an upload's data connection, shut for writing: whether its peer
// ended it (a FIN or a reset), whether by a reset, and the bytes of ours it acknowledged of
// those sent (the connection's, TLS's records too).
struct DataEnd {
    bool peerEnded = false;
    bool reset = false;
    uint64_t acknowledged = 0;
    uint64_t sent = 0;
};

// Linux's TCP states (TCP_INFO) in which the peer has not ended the connection, and that of
// one ended by a reset or after both ends.
constexpr uint8_t tcpEstablished = 1, tcpFinWait1 = 4, tcpFinWait2 = 5, tcpClose = 7;

// Whether the socket's connection is over: reset, or ended both ways.
bool connectionOver(int socket) {
    tcp_info info{};
    socklen_t size = sizeof info;
    return ::getsockopt(socket, IPPROTO_TCP, TCP_INFO, &info, &size) != 0 || info.tcpi_state == tcpClose;
}

// Whether the system reset the connection: the error it keeps for the next call. Reading it
// clears it: the caller keeps what it found.
bool resetPending(int socket) {
    int error = 0;
    socklen_t size = sizeof error;
    return ::getsockopt(socket, SOL_SOCKET, SO_ERROR, &error, &size) == 0 && error != 0;
}

// `endSent`: our end went, and counts in the sequence.
DataEnd dataEnd(int socket, bool endSent) {
    DataEnd end;
    tcp_info info{};
    socklen_t size = sizeof info;
    int error = 0;
    socklen_t errorSize = sizeof error;
    int queued = 0;
    if (::getsockopt(socket, IPPROTO_TCP, TCP_INFO, &info, &size) != 0 ||
        ::getsockopt(socket, SOL_SOCKET, SO_ERROR, &error, &errorSize) != 0 || ::ioctl(socket, SIOCOUTQ, &queued) != 0) {
        end.peerEnded = end.reset = true;  // nothing tells that the server took it
        return end;
    }
    end.reset = error != 0;
    end.peerEnded = end.reset || (info.tcpi_state != tcpEstablished && info.tcpi_state != tcpFinWait1 &&
                                  info.tcpi_state != tcpFinWait2);
    // The sequence counts the connection's start and our end besides the bytes: acknowledged
    // and still queued, they make all we sent.
    const uint64_t acknowledged = info.tcpi_bytes_acked;
    const uint64_t sequence = acknowledged + uint64_t(std::max(queued, 0));
    const uint64_t notBytes = endSent ? 2 : 1;
    end.sent = sequence >= notBytes ? sequence - notBytes : 0;
    end.acknowledged = std::min<uint64_t>(acknowledged > 0 ? acknowledged - 1 : 0, end.sent);
    return end;
}

// Closes a socket with a reset: what it still holds is dropped, and its peer reads an
// error, never the end of what was sent.
int reset(int socket) {
    const linger now{1, 0};
    ::setsockopt(socket, SOL_SOCKET, SO_LINGER, &now, sizeof now);
    return ::close(socket);
}

}  // namespace

void _kqFtpControlConnection::attach(CURL* handle) {
    forget();
    easy = handle;
    setReplyTimeout(replyTimeout);
}

void _kqFtpControlConnection::forget() {
    releaseUploadData();
    upload = {};
    easy = nullptr;
    owed = false;
    forgetCommands();
    controlSocket = droppedSocket = -1;
}

void _kqFtpControlConnection::operationStarts(bool isUpload) {
    releaseUploadData();
    upload = {};
    if (!isUpload) return;
    upload.inProgress = true;
    upload.lastReply = Clock::now();
    setReplyTimeout(replyTimeoutOutOfTheWay);
}

void _kqFtpControlConnection::commandSent(QByteArrayView line) {
    ++unanswered;
    if (verbs.size() >= maxVerbs) return;
    const qsizetype space = line.indexOf(' ');
    verbs.push_back((space < 0 ? line : line.first(space)).trimmed().toByteArray());
}

QByteArray _kqFtpControlConnection::answering() const { return verbs.empty() ? QByteArray() : verbs.front(); }

void _kqFtpControlConnection::replied(int code) {
    owed = code < 200 || code >= 600;
    upload.lastReply = Clock::now();
    // A preliminary reply announces the final one; a reply where no command was sent is a
    // greeting.
    if (code < 200 || unanswered == 0) return;
    --unanswered;
    if (!verbs.empty()) verbs.pop_front();
}

void _kqFtpControlConnection::operationEnded(int socket, int result) {
    controlSocket = socket;
    releaseUploadData();
    if (std::exchange(upload.inProgress, false)) setReplyTimeout(replyTimeout);
    if (result == CURLE_OPERATION_TIMEDOUT || result == CURLE_ABORTED_BY_CALLBACK) owed = true;
}

void _kqFtpControlConnection::drop() {
    owed = false;
    forgetCommands();
    if (controlSocket < 0) return;
    ::shutdown(controlSocket, SHUT_RDWR);
    droppedSocket = std::exchange(controlSocket, -1);
}

bool _kqFtpControlConnection::closesDropped(int socket) {
    if (socket < 0 || socket != droppedSocket) return false;
    droppedSocket = -1;
    return true;
}

bool _kqFtpControlConnection::closesControl(int socket) {
    if (socket < 0 || socket != controlSocket) return false;
    controlSocket = -1;
    forgetCommands();
    return true;
}

int _kqFtpControlConnection::closeUploadData(int socket, bool whole) {
    upload.acknowledged = dataEnd(socket, false).acknowledged;
    if (!whole) return reset(socket);
    if (upload.socket >= 0) return ::close(socket);
    // What the close would do: the server reads the end after the last byte. A connection
    // already over (a reset whose error libcurl read, sending TLS's close) sends no end.
    upload.endSent = !connectionOver(socket);
    ::shutdown(socket, SHUT_WR);
    upload.socket = socket;
    upload.transferring = false;
    upload.lastMoved = Clock::now();
    if (!upload.endSent) upload.over = upload.lastMoved;
    upload.waiting = waitingBytes(socket);
    if (upload.waiting == 0) upload.allWithServer = upload.lastMoved;
    return 0;
}

std::optional<QString> _kqFtpControlConnection::uploadEndAnswered(bool positive, const std::function<bool()>& stops) {
    std::optional<QString> cut;
    if (positive && upload.socket >= 0) cut = uploadDataCut(stops);
    releaseUploadData();
    upload.transferring = false;
    upload.lastReply = Clock::now();
    return cut;
}

std::optional<QString> _kqFtpControlConnection::uploadDataCut(const std::function<bool()>& stops) const {
    // A server ends the data connection before it answers; one whose end has not come yet
    // is given the time of a reply.
    const Clock::time_point deadline = Clock::now() + std::chrono::seconds(replyTimeout);
    DataEnd end = dataEnd(upload.socket, upload.endSent);
    bool stopped = false;
    while (!end.peerEnded && Clock::now() < deadline && !(stopped = stops())) {
        pollfd ended{upload.socket, POLLRDHUP, 0};
        ::poll(&ended, 1, 250);
        end = dataEnd(upload.socket, upload.endSent);
    }
    const QString counts = QStringLiteral("%1 of %2 bytes").arg(end.acknowledged).arg(end.sent);
    if (end.reset || !upload.endSent || upload.over)
        return QStringLiteral("the server reset the data connection once it had acknowledged ") + counts;
    if (!end.peerEnded && stopped) return QStringLiteral("stopped: the run was told to end");
    if (!end.peerEnded)
        return QStringLiteral("the server had not ended the data connection %1 s after its answer, and had "
                              "acknowledged %2")
            .arg(replyTimeout)
            .arg(counts);
    if (end.acknowledged < end.sent)
        return QStringLiteral("the server ended the data connection once it had acknowledged ") + counts;
    return std::nullopt;
}

bool _kqFtpControlConnection::replyIsLate() {
    if (!upload.inProgress || upload.transferring) return false;
    const Clock::time_point now = Clock::now();
    if (upload.socket < 0) {
        if (now <= upload.lastReply + std::chrono::seconds(replyTimeout)) return false;
        upload.late = Late::reply;
        return true;
    }
    // A reset drops what waited: over, the connection holds nothing the server still reads.
    if (!upload.over && resetPending(upload.socket)) upload.over = now;
    const int64_t waiting = waitingBytes(upload.socket);
    if (waiting < upload.waiting) upload.lastMoved = now;
    upload.waiting = waiting;
    if (waiting == 0 && !upload.allWithServer) upload.allWithServer = now;
    if (now <= uploadEndDeadline()) return false;
    upload.late = upload.over ? Late::uploadOver : upload.allWithServer ? Late::uploadEnd : Late::uploadStalled;
    return true;
}

QString _kqFtpControlConnection::lateReply() const {
    switch (upload.late) {
    case Late::uploadStalled:
        return QStringLiteral("no answer to the upload's end, whose last bytes the server took none of for %1 s")
            .arg(stallTime);
    case Late::uploadEnd:
        return QStringLiteral("no answer to the upload's end within %1 s of the server holding all of it")
            .arg(uploadEndTimeout);
    case Late::uploadOver:
        return QStringLiteral("no answer within %1 s of the upload's data connection being reset").arg(replyTimeout);
    default: return QStringLiteral("no answer within %1 s").arg(replyTimeout);
    }
}

_kqFtpControlConnection::Clock::time_point _kqFtpControlConnection::uploadEndDeadline() const {
    // A connection that is over holds nothing the server still reads: its answer, if any,
    // is one reply like any other.
    if (upload.over) return *upload.over + std::chrono::seconds(replyTimeout);
    if (!upload.allWithServer) return upload.lastMoved + std::chrono::seconds(stallTime);
    return *upload.allWithServer + std::chrono::seconds(uploadEndTimeout);
}

void _kqFtpControlConnection::setReplyTimeout(long seconds) {
    if (easy) curl_easy_setopt(easy, CURLOPT_SERVER_RESPONSE_TIMEOUT, seconds);
}

void _kqFtpControlConnection::forgetCommands() {
    unanswered = 0;
    verbs.clear();
}

void _kqFtpControlConnection::releaseUploadData() {
    if (upload.socket < 0) return;
    upload.acknowledged = dataEnd(upload.socket, upload.endSent).acknowledged;
    ::close(upload.socket);
    upload.socket = -1;
}
