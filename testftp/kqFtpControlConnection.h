#pragma once
// _kqFtpControlConnection: the session's control connection as every operation and reply
// passes over it: whether a reply is still owed, the clock each reply is awaited by, and
// the connection's socket, which is dropped while a reply is owed.
//
// A reply is owed when the operation timed out (a reply, or the transfer's end, did not
// come in time) or was stopped by the end request (a command may have gone without its
// reply), or when the last reply announces another (1xx) or is none a command expects (a
// code outside 100-599). A connection left so by an operation is dropped: the reply that
// comes late would be read as the next command's, and every answer after it one behind.
//
// Every reply is awaited replyTimeout seconds (libcurl counts them, from the moment the
// command went: CURLOPT_SERVER_RESPONSE_TIMEOUT), but the one that ends an upload. The
// server sends it once it has read the upload's last byte, and that may still lie in the
// sockets' buffers long after libcurl handed it over: megabytes, to a server that reads
// slowly. Its clock watches the upload's data connection, which it keeps from libcurl's
// close (shut for writing, as that close would) until the reply comes:
//   - while bytes of ours wait in the socket (the server takes them as it reads them),
//     the reply is awaited as long as they move, and given up stallTime after they last
//     did;
//   - once the server holds them all, it is awaited until the server can have read the
//     whole upload at the rate the waiting bytes moved, then replyTimeout more;
// and never less than replyTimeout after libcurl handed the last byte.

#include <chrono>
#include <cstdint>
#include <optional>

typedef void CURL;

class _kqFtpControlConnection {
public:
    static constexpr long replyTimeout = 7;  // s
    // As long as a transfer may go without progress (CURLOPT_LOW_SPEED_TIME).
    static constexpr long stallTime = 10;  // s
    // A rate is read from the waiting bytes once this many have moved.
    static constexpr int64_t minBytesForRate = 64 * 1024;

    _kqFtpControlConnection() = default;
    ~_kqFtpControlConnection() { forget(); }
    _kqFtpControlConnection(const _kqFtpControlConnection&) = delete;
    _kqFtpControlConnection& operator=(const _kqFtpControlConnection&) = delete;

    // The easy handle whose replies it times, or none; a new connection owes nothing.
    void attach(CURL* handle);
    // Forgets the connection (its handles go, and close it) and a data connection kept.
    void forget();

    // An operation begins: every reply is awaited replyTimeout.
    void operationStarts();
    // The code of every reply.
    void replied(int code) { owed = code < 200 || code >= 600; }
    // The operation ended with libcurl's `result` and left the control connection on
    // `socket` (-1 for none): a data connection kept for its upload's end is closed.
    void operationEnded(int socket, int result);
    bool owesAReply() const { return owed; }
    // Whether the last operation left the connection open: the next one takes it up
    // without a login.
    bool isOpen() const { return controlSocket >= 0; }

    // Ends the connection without a word to the server: its socket is shut down, nothing it
    // still brings is read, and nothing is owed. libcurl 7.88 keeps an idle connection in
    // the multi handle's cache, out of reach of its calls (an easy handle added again no
    // longer tells its socket, and a transfer that takes the connection up to drop it
    // completes at once and gives it back): the session has libcurl close it before the
    // next operation (a QUIT it may still try fails at once), which logs in on a new one.
    void drop();
    // Whether libcurl still holds the connection drop shut down.
    bool holdsDropped() const { return droppedSocket >= 0; }
    // libcurl closes `socket`: whether it is the one drop shut down (then forgotten).
    bool closesDropped(int socket);
    // libcurl closes `socket`: whether it is the control connection's (then forgotten).
    bool closesControl(int socket);

    // During an upload (libcurl's progress): `bytes` handed to libcurl so far.
    void uploadMoved(int64_t bytes);
    // libcurl closes the data connection of an upload that handed it `bytes`: kept (true,
    // the socket now this object's) until the reply that ends the upload comes, or the
    // operation ends.
    bool keepUploadData(int socket, int64_t bytes);
    // While libcurl awaits that reply (its progress, about every second): how the waiting
    // bytes moved sets how much longer it is awaited.
    void awaitingUploadEnd();
    // It came: the replies after it are awaited replyTimeout again.
    void uploadEndAnswered();

private:
    using Clock = std::chrono::steady_clock;
    // When the reply that ends the upload is given up, as its bytes moved so far.
    Clock::time_point uploadEndDeadline() const;
    void setReplyTimeout(long seconds);
    void closeUploadData();

    CURL* easy = nullptr;
    bool owed = false;
    // The socket of the control connection the last operation left open, and the one
    // drop shut down and libcurl has not closed yet; -1 for none.
    int controlSocket = -1;
    int droppedSocket = -1;

    // The upload in progress, and its data connection once libcurl handed its last byte.
    struct Upload {
        std::optional<Clock::time_point> firstByte;  // handed
        int socket = -1;
        int64_t bytes = 0;                // handed in all
        Clock::time_point handed;         // the last byte
        int64_t waitingAtHanded = 0;      // bytes the server had not acknowledged then
        int64_t waiting = 0;              // at the last look
        Clock::time_point lastMoved;      // the waiting bytes, the last time they did
        std::optional<Clock::time_point> allWithServer;  // none waits any more
        double bytesPerSecond = 0;        // as the waiting bytes moved; 0 before minBytesForRate did
    } upload;
};
