#pragma once
// _kqFtpControlConnection: the session's control connection as every operation and reply
// passes over it: whether a reply is still owed, the clock each reply is awaited by, and
// the connection's socket, which is dropped while a reply is owed.
//
// A reply is owed when the operation timed out (a reply, or the transfer's end, did not
// come in time) or was stopped by the end request (a command may have gone without its
// reply), when the last reply announces another (1xx) or is none a command expects (a
// code outside 100-599), or when a command libcurl sent has had no final reply: each final
// reply answers the oldest command without one, whatever libcurl took it for (a store
// refused while its data connection's handshake was under way comes as the answer to the
// PASV libcurl sends again after it). A connection left so by an operation is dropped: the reply that
// comes late would be read as the next command's, and every answer after it one behind.
//
// Every reply is awaited replyTimeout seconds from the moment its command went (libcurl
// counts them: CURLOPT_SERVER_RESPONSE_TIMEOUT), but those of an upload, whose clock this
// object keeps itself (libcurl's is set out of its way for that operation, and the session
// ends the operation when replyIsLate says so, from libcurl's progress, at least once a
// second):
//   - every reply but the one that ends the upload: replyTimeout after the reply before it
//     (the next command goes as soon as that came), or after the operation began;
//   - the reply that ends the upload: the server sends it once it has read the upload's
//     last byte, which may still lie in the sockets' buffers long after libcurl handed it
//     over (megabytes, to a server that reads slowly), and once it has read it, it may
//     still work on the file (a scanner). Its clock watches the upload's data connection,
//     kept from libcurl's close (shut for writing, as that close would) until the reply
//     comes: while bytes of ours wait in the socket (the server takes them as it reads
//     them), the reply is awaited as long as they move, and given up stallTime after they
//     last did; once the server holds them all, it is awaited uploadEndTimeout more. A
//     connection found reset (what waited in it is dropped), when libcurl closed it or after,
//     holds nothing the server still reads: the reply is awaited replyTimeout from then, as
//     any other.
// An upload libcurl did not hand over whole (too slow, timed out, stopped, a read error)
// ends with a reset of its data connection, never with the clean end that tells the server
// the file is whole.
//
// A positive reply to an upload confirms it only where that data connection agrees: the
// server ended it cleanly (a FIN, not a reset) once it had acknowledged every byte of ours.
// A server that reads part of an upload and closes its side (its system resets the
// connection where our bytes wait unread, or sends its end before they came) may still say
// "226": the data connection, read at no cost from the socket kept, tells that it did not
// take the file whole.

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

typedef void CURL;

class _kqFtpControlConnection {
public:
    static constexpr long replyTimeout = 7;  // s
    // As long as a transfer may go without progress (CURLOPT_LOW_SPEED_TIME).
    static constexpr long stallTime = 10;  // s
    // How long the reply that ends an upload is awaited once the server holds every byte:
    // libcurl's own default for that reply (lftp waits five minutes).
    static constexpr long uploadEndTimeout = 60;  // s
    static_assert(uploadEndTimeout >= replyTimeout, "never less than any other reply");

    _kqFtpControlConnection() = default;
    ~_kqFtpControlConnection() { forget(); }
    _kqFtpControlConnection(const _kqFtpControlConnection&) = delete;
    _kqFtpControlConnection& operator=(const _kqFtpControlConnection&) = delete;

    // The easy handle whose replies it times, or none; a new connection owes nothing.
    void attach(CURL* handle);
    // Forgets the connection (its handles go, and close it) and a data connection kept.
    void forget();

    // An operation begins, an upload (whose replies this object times) or not.
    void operationStarts(bool upload);
    // libcurl sent a command (`line`, as libcurl's trace shows it): its verb is kept until
    // its final reply comes (never what follows it, a password).
    void commandSent(QByteArrayView line);
    // The verb of the command the next final reply answers ("STOR"), empty when none is owed.
    QByteArray answering() const;
    // How many commands sent have had no final reply.
    int unansweredCommands() const { return unanswered; }
    // The code of every reply.
    void replied(int code);
    // The operation ended with libcurl's `result` and left the control connection on
    // `socket` (-1 for none): a data connection kept for its upload's end is closed.
    void operationEnded(int socket, int result);
    bool owesAReply() const { return owed || unanswered > 0; }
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

    // The upload's data transfer began (its preliminary reply came): no reply is awaited
    // while its bytes go.
    void uploadTransferBegins() { upload.transferring = true; }
    // libcurl closes the data connection of an upload: kept (0, the socket now this
    // object's) when libcurl handed it `whole`, until the reply that ends the upload comes
    // or the operation ends; reset otherwise. The close's result.
    int closeUploadData(int socket, bool whole);
    // It came, and `positive` says whether it confirms the store: then the data connection
    // kept tells whether the server took the upload whole (nothing), or why not ("the server
    // reset the data connection once it had acknowledged 51200 of 102400 bytes"). Where the
    // server has not ended it yet, its end is awaited as a reply is (replyTimeout), unless
    // `stops` says so first. The replies after it are awaited replyTimeout again.
    std::optional<QString> uploadEndAnswered(bool positive, const std::function<bool()>& stops);
    // During an upload, whether the reply awaited is late (libcurl's progress, at least
    // once a second).
    bool replyIsLate();
    // Which reply replyIsLate found late, and how long it was awaited.
    QString lateReply() const;
    // How many bytes of the last upload the server acknowledged on its data connection
    // (TLS's records among them), as libcurl closed it or as it was let go after; nothing
    // where no data connection of an upload was closed in the operation.
    std::optional<uint64_t> uploadAcknowledged() const { return upload.acknowledged; }

private:
    using Clock = std::chrono::steady_clock;
    // When the reply that ends the upload is given up, as its bytes moved so far.
    Clock::time_point uploadEndDeadline() const;
    // Why the server did not take the upload whole, as its data connection shows: nothing
    // when it ended it cleanly after acknowledging every byte of ours.
    std::optional<QString> uploadDataCut(const std::function<bool()>& stops) const;
    void setReplyTimeout(long seconds);
    // What a connection owed, no other answers.
    void forgetCommands();
    void releaseUploadData();

    // Commands kept by their verbs at most: the replies of more are only counted.
    static constexpr std::size_t maxVerbs = 8;

    CURL* easy = nullptr;
    bool owed = false;
    // The commands sent on the connection without a final reply, the verbs of the oldest.
    int unanswered = 0;
    std::deque<QByteArray> verbs;
    // The socket of the control connection the last operation left open, and the one
    // drop shut down and libcurl has not closed yet; -1 for none.
    int controlSocket = -1;
    int droppedSocket = -1;

    enum class Late { no, reply, uploadStalled, uploadEnd, uploadOver };
    // The upload in progress: its replies, and its data connection once libcurl handed
    // its last byte.
    struct Upload {
        bool inProgress = false;
        Clock::time_point lastReply;      // or the operation's start
        bool transferring = false;        // from the preliminary reply to the data's close
        int socket = -1;
        int64_t waiting = 0;              // bytes the server had not acknowledged at the last look
        bool endSent = false;             // our end went (the connection was not over before it)
        Clock::time_point lastMoved;      // the waiting bytes, the last time they did (first: the last byte handed)
        std::optional<Clock::time_point> allWithServer;  // none waits any more
        std::optional<Clock::time_point> over;           // the connection was found reset: since when
        Late late = Late::no;             // the reply replyIsLate found late
        std::optional<uint64_t> acknowledged;  // see uploadAcknowledged
    } upload;
};
