#include "kqFtpControlConnection.h"

#include <curl/curl.h>

#include <algorithm>
#include <linux/sockios.h>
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
    if (!whole) return reset(socket);
    if (upload.socket >= 0) return ::close(socket);
    // What the close would do: the server reads the end after the last byte.
    ::shutdown(socket, SHUT_WR);
    upload.socket = socket;
    upload.transferring = false;
    upload.lastMoved = Clock::now();
    upload.waiting = waitingBytes(socket);
    if (upload.waiting == 0) upload.allWithServer = upload.lastMoved;
    return 0;
}

void _kqFtpControlConnection::uploadEndAnswered() {
    releaseUploadData();
    upload.transferring = false;
    upload.lastReply = Clock::now();
}

bool _kqFtpControlConnection::replyIsLate() {
    if (!upload.inProgress || upload.transferring) return false;
    const Clock::time_point now = Clock::now();
    if (upload.socket < 0) {
        if (now <= upload.lastReply + std::chrono::seconds(replyTimeout)) return false;
        upload.late = Late::reply;
        return true;
    }
    const int64_t waiting = waitingBytes(upload.socket);
    if (waiting < upload.waiting) upload.lastMoved = now;
    upload.waiting = waiting;
    if (waiting == 0 && !upload.allWithServer) upload.allWithServer = now;
    if (now <= uploadEndDeadline()) return false;
    upload.late = upload.allWithServer ? Late::uploadEnd : Late::uploadStalled;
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
    default: return QStringLiteral("no answer within %1 s").arg(replyTimeout);
    }
}

_kqFtpControlConnection::Clock::time_point _kqFtpControlConnection::uploadEndDeadline() const {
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
    ::close(upload.socket);
    upload.socket = -1;
}
