#include "kqFtpControlConnection.h"

#include <curl/curl.h>

#include <algorithm>
#include <cmath>
#include <linux/sockios.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>
#include <utility>

namespace {

// The bytes written to a socket shut for writing that its peer has not acknowledged: the
// queue less its end (the FIN counts as one until it is acknowledged, after every byte).
int64_t waitingBytes(int socket) {
    int queued = 0;
    if (::ioctl(socket, SIOCOUTQ, &queued) != 0) return 0;
    return std::max(queued - 1, 0);
}

}  // namespace

void _kqFtpControlConnection::attach(CURL* handle) {
    forget();
    easy = handle;
    setReplyTimeout(replyTimeout);
}

void _kqFtpControlConnection::forget() {
    closeUploadData();
    upload = {};
    easy = nullptr;
    owed = false;
    controlSocket = droppedSocket = -1;
}

void _kqFtpControlConnection::operationStarts() {
    closeUploadData();
    upload = {};
    setReplyTimeout(replyTimeout);
}

void _kqFtpControlConnection::operationEnded(int socket, int result) {
    controlSocket = socket;
    closeUploadData();
    if (result == CURLE_OPERATION_TIMEDOUT || result == CURLE_ABORTED_BY_CALLBACK) owed = true;
}

void _kqFtpControlConnection::drop() {
    owed = false;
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
    return true;
}

void _kqFtpControlConnection::uploadMoved(int64_t bytes) {
    if (bytes > 0 && !upload.firstByte) upload.firstByte = Clock::now();
}

bool _kqFtpControlConnection::keepUploadData(int socket, int64_t bytes) {
    if (upload.socket >= 0) return false;
    // What the close would do: the server reads the end after the last byte.
    ::shutdown(socket, SHUT_WR);
    upload.socket = socket;
    upload.bytes = bytes;
    upload.handed = upload.lastMoved = Clock::now();
    if (!upload.firstByte) upload.firstByte = upload.handed;
    upload.waitingAtHanded = upload.waiting = waitingBytes(socket);
    if (upload.waiting == 0) upload.allWithServer = upload.handed;
    // libcurl's clock of this reply starts now.
    awaitingUploadEnd();
    return true;
}

void _kqFtpControlConnection::awaitingUploadEnd() {
    if (upload.socket < 0) return;
    const Clock::time_point now = Clock::now();
    const int64_t waiting = waitingBytes(upload.socket);
    if (waiting < upload.waiting) upload.lastMoved = now;
    upload.waiting = waiting;
    const int64_t moved = upload.waitingAtHanded - waiting;
    // Only while some still wait did they move as fast as the server read.
    if (waiting > 0 && moved >= minBytesForRate && now > upload.handed)
        upload.bytesPerSecond = double(moved) / std::chrono::duration<double>(now - upload.handed).count();
    if (waiting == 0 && !upload.allWithServer) upload.allWithServer = now;
    const auto allowed = std::chrono::duration<double>(uploadEndDeadline() - upload.handed).count();
    setReplyTimeout(long(std::ceil(allowed)));
}

_kqFtpControlConnection::Clock::time_point _kqFtpControlConnection::uploadEndDeadline() const {
    const Clock::time_point atLeast = upload.handed + std::chrono::seconds(replyTimeout);
    if (!upload.allWithServer) return std::max(atLeast, upload.lastMoved + std::chrono::seconds(stallTime));
    Clock::time_point read = *upload.allWithServer;
    if (upload.bytesPerSecond > 0) {
        const auto whole = std::chrono::duration<double>(double(upload.bytes) / upload.bytesPerSecond);
        read = std::max(read, *upload.firstByte + std::chrono::duration_cast<Clock::duration>(whole));
    }
    return std::max(atLeast, read + std::chrono::seconds(replyTimeout));
}

void _kqFtpControlConnection::uploadEndAnswered() {
    closeUploadData();
    setReplyTimeout(replyTimeout);
}

void _kqFtpControlConnection::setReplyTimeout(long seconds) {
    // 0 would be libcurl's own default, a minute.
    if (easy) curl_easy_setopt(easy, CURLOPT_SERVER_RESPONSE_TIMEOUT, std::clamp(seconds, 1L, 86400L));
}

void _kqFtpControlConnection::closeUploadData() {
    if (upload.socket < 0) return;
    ::close(upload.socket);
    upload.socket = -1;
}
