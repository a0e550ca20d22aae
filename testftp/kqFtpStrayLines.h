#pragma once
// _kqFtpStrayLines: what the server sends after a reply's last line and before the next
// command. Nothing is owed then, so such a line answers no command of ours, or the reply
// before it was not what it seemed (a STAT reply with an inner line "213 x" ends there for
// every client, and its other lines come after it). Either way the exchange is out of step:
// the next line read would be taken for the next command's answer, and every answer after
// it one behind. So the connection goes (as after a late reply), and what its operation
// served counts as answered unclearly: it goes again on a new connection.
//
// They are looked for where they can be before the next command goes:
//   - in what libcurl read with a final reply (code 200 or above): it keeps the bytes after
//     that reply's last line for the next reply, unseen by the header callback, but counts
//     them (CURLINFO_HEADER_SIZE). What follows a preliminary reply (150) is owed.
//   - on the connection at the end of an operation, and before the next one goes on it:
//     looked at without being taken (through its TLS where it is encrypted).

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <optional>

struct _kqFtpTlsWatch;

class _kqFtpStrayLines {
public:
    // How many bytes of what came are kept to be shown.
    static constexpr qsizetype shownBytes = 120;

    // An operation begins. Where it goes on the connection the last one left open on
    // `socket` (`connectionKept`), whether lines came there since (then the connection is
    // to go before anything is sent on it: foundBefore).
    bool operationStarts(bool connectionKept, _kqFtpTlsWatch& tls);
    // libcurl hands the header callback `line`, of a reply to `verb`, having read
    // `readSoFar` bytes of replies in the operation (CURLINFO_HEADER_SIZE). True when the
    // line ends a final reply after which libcurl read more: the exchange is out of step.
    bool lineTaken(QByteArrayView line, const QByteArray& verb, long readSoFar);
    // The operation ended and left the connection open on `socket`: whether lines wait
    // there, after its last reply.
    bool lookAfter(int socket, _kqFtpTlsWatch& tls);

    // Whether the operation found its exchange out of step (lineTaken, lookAfter).
    bool outOfStep() const { return found; }
    // Whether it began by dropping a connection on which lines had come after the last
    // reply of the operation before (operationStarts).
    bool foundBefore() const { return foundAtStart; }
    // What the operation found, for its error text: "the server sent more after its answer
    // to STAT (213 x), before the next command: its answers are out of step".
    QString why() const;
    // What came on a dropped connection, for the log line that says so.
    QString before() const;
    // Wipes what it kept of the server's lines (a server may echo anything), as the session
    // wipes the replies it keeps; the answer to PASS it never keeps.
    void forget();

private:
    // What waits on the connection, as far as shown: nothing where nothing does.
    static std::optional<QByteArray> waiting(int socket, _kqFtpTlsWatch& tls);

    int socket = -1;      // the connection the last operation left open
    long seen = 0;        // bytes of reply lines the header callback took in the operation
    long owed = 0;        // of those libcurl read and kept, what follows a preliminary reply
    QByteArray lastVerb;  // the command the last final reply answered, and that reply
    QByteArray lastLine;
    bool found = false;
    bool foundAtStart = false;
    QByteArray came;     // what came after the reply, as far as it was seen
    long cameBytes = 0;  // how many bytes came, where they were only counted
};
