#pragma once
// IPv4 stream sockets for the farm-server connection. Every socket made here is
// non-blocking: callers wait with waitReadable/waitWritable and their own deadlines.
// Operations return 0 or the errno of the call that failed.

#include <cstddef>
#include <cstdint>
#include <string>

namespace kqPlatform {

using SocketHandle = int;
constexpr SocketHandle invalidSocket = -1;

// A new non-blocking TCP socket; invalidSocket with `error` set on failure.
SocketHandle createStreamSocket(int& error);

// Connects to an IPv4 address (network byte order) and port (host order), waiting at
// most timeoutMs for the connection to complete. ETIMEDOUT when it did not.
int connectIPv4(SocketHandle socket, uint32_t address, uint16_t port, int timeoutMs);

int setNonBlocking(SocketHandle socket, bool nonBlocking);

// One send without SIGPIPE (a peer that reset the connection gives EPIPE instead):
// the bytes taken (0 included), or -1 with `error` set.
int64_t sendSome(SocketHandle socket, const void* data, size_t size, int& error);

// One recv: the bytes read, 0 when the peer closed, or -1 with `error` set.
int64_t receiveSome(SocketHandle socket, void* data, size_t size, int& error);

// Waits up to timeoutMs until the socket can be read (or written): true when it can,
// or when it is closed or in error (the next call tells which).
bool waitReadable(SocketHandle socket, int timeoutMs);
bool waitWritable(SocketHandle socket, int timeoutMs);

// Shuts both directions down and closes the handle.
int shutdownAndClose(SocketHandle socket);

// A dotted IPv4 text in network byte order, as inet_addr reads it (INADDR_NONE when it
// is none).
uint32_t ipv4FromText(const char* text);

// The first IPv4 address of a host name (the last one with `last`), in host byte order.
// Returns 0 and sets `found` (false when the name has addresses but no IPv4 one), or a
// getaddrinfo code.
int resolveIPv4(const char* name, uint32_t& address, bool& found, bool last = false);

// The text of a getaddrinfo code.
std::string resolveErrorText(int code);

}  // namespace kqPlatform
