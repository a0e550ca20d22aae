/*
 * Non-blocking IPv4 TCP sockets over the POSIX calls, each failure reported as errno. connectIPv4
 * starts a connect and, while it is in progress, waits in waitWritable; both waits run the poll
 * loop of waitFor against a monotonic deadline. resolveIPv4 walks the getaddrinfo list for IPv4
 * entries.
 */
#include "kqPlatformSocket.h"

#include "kqPlatformClock.h"

#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace kqPlatform {

namespace {

// Polls for the events until they come or timeoutMs have passed; signals do not cut
// the wait short.
bool waitFor(SocketHandle socket, short events, int timeoutMs) {
    // The deadline is fixed once, so a poll cut short by a signal resumes with only the time left;
    // a negative timeout counts as 0.
    const uint64_t deadline = monotonicMilliseconds() + uint64_t(timeoutMs > 0 ? timeoutMs : 0);
    for (;;) {
        const uint64_t now = monotonicMilliseconds();
        const int remaining = now < deadline ? int(deadline - now) : 0;
        pollfd entry{socket, events, 0};
        const int ready = poll(&entry, 1, remaining);
        if (ready > 0) return true;
        // 0 means the time ran out; any error but EINTR ends the wait as well.
        if (ready == 0 || errno != EINTR) return false;
    }
}

}  // namespace

SocketHandle createStreamSocket(int& error) {
    const SocketHandle handle = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    error = handle < 0 ? errno : 0;
    return handle < 0 ? invalidSocket : handle;
}

int connectIPv4(SocketHandle socket, uint32_t address, uint16_t port, int timeoutMs) {
    sockaddr_in target{};
    target.sin_family = AF_INET;
    target.sin_port = htons(port);
    target.sin_addr.s_addr = address;
    if (connect(socket, reinterpret_cast<const sockaddr*>(&target), sizeof target) == 0) return 0;
    // EINPROGRESS is the usual answer of a non-blocking socket; any other errno is final.
    if (errno != EINPROGRESS) return errno;
    if (!waitWritable(socket, timeoutMs)) return ETIMEDOUT;
    int error = 0;
    socklen_t size = sizeof error;
    // Writability only says the attempt ended; SO_ERROR holds its outcome, 0 when connected.
    if (getsockopt(socket, SOL_SOCKET, SO_ERROR, &error, &size) != 0) return errno;
    return error;
}

int setNonBlocking(SocketHandle socket, bool nonBlocking) {
    const int flags = fcntl(socket, F_GETFL);
    if (flags < 0) return errno;
    const int wanted = nonBlocking ? flags | O_NONBLOCK : flags & ~O_NONBLOCK;
    return fcntl(socket, F_SETFL, wanted) == 0 ? 0 : errno;
}

int64_t sendSome(SocketHandle socket, const void* data, size_t size, int& error) {
    const ssize_t sent = send(socket, data, size, MSG_NOSIGNAL);
    // error is written on every call, 0 when the send succeeded, so a caller need not clear it.
    error = sent < 0 ? errno : 0;
    return sent;
}

int64_t receiveSome(SocketHandle socket, void* data, size_t size, int& error) {
    const ssize_t received = recv(socket, data, size, 0);
    error = received < 0 ? errno : 0;
    return received;
}

bool waitReadable(SocketHandle socket, int timeoutMs) { return waitFor(socket, POLLIN, timeoutMs); }

bool waitWritable(SocketHandle socket, int timeoutMs) { return waitFor(socket, POLLOUT, timeoutMs); }

int shutdownAndClose(SocketHandle socket) {
    shutdown(socket, SHUT_RDWR);  // fails harmlessly on a socket that never connected
    return close(socket) == 0 ? 0 : errno;
}

uint32_t ipv4FromText(const char* text) { return inet_addr(text); }

int resolveIPv4(const char* name, uint32_t& address, bool& found, bool last) {
    found = false;
    addrinfo* entries = nullptr;
    const int result = getaddrinfo(name, nullptr, nullptr, &entries);
    if (result != 0) return result;
    for (const addrinfo* entry = entries; entry; entry = entry->ai_next) {
        if (entry->ai_family != AF_INET) continue;
        // Converted to host byte order, unlike ipv4FromText, which keeps network order.
        address = ntohl(reinterpret_cast<const sockaddr_in*>(entry->ai_addr)->sin_addr.s_addr);
        found = true;
        // Without last the first IPv4 entry wins; with it each later one overwrites address,
        // leaving the last.
        if (!last) break;
    }
    freeaddrinfo(entries);
    return 0;
}

std::string resolveErrorText(int code) { return gai_strerror(code); }

}  // namespace kqPlatform
