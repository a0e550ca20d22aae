#pragma once
// What the server's replies say about the commands they answer, without a network: the
// session hands every line the server sends on the control connection to these, and so
// does the fuzzer (fuzz/ftpRepliesFuzzer.cpp).
//
// Only a 2xx reply confirms a command (and 350 a RNFR, whose rename then waits for its
// RNTO); a 4xx or 5xx refuses it; anything else is unclear: a preliminary 1xx (another
// reply is still to come), another 3xx, a code outside 100-599, or no reply at all. An
// unclear answer is checked with the server, as a lost one is.
//
// Commands that belong together (a RNFR and its RNTO, the steps of one replacement, a
// put-back) form a sequence: no command of it is sent after one that the server did not
// confirm, unless the server refused one that may fail (a SITE CHMOD before the rename,
// a DELE of what may not be there). Nothing is sent after an unclear answer: a
// preliminary reply announces another, which the next command would read as its own.

#include <QByteArray>
#include <QByteArrayView>
#include <optional>
#include <vector>

enum class _kqFtpVerdict { confirmed, refused, unclear };

// The code of a line the server sent when it ends a reply: three digits and a blank
// (as libcurl reads replies: "550-..." and lines without a code continue one); nothing
// for any other line.
std::optional<int> finalReplyCode(QByteArrayView line);

// What the reply `code` says about a command with `verb` ("RNFR", "SITE CHMOD 644").
_kqFtpVerdict replyVerdict(QByteArrayView verb, int code);

// Whether a reply says that the command is not there at all (500, 502, 504): the only
// refusal that speaks for every name alike.
inline bool saysNotImplemented(int code) { return code == 500 || code == 502 || code == 504; }

// The folder a final line of a reply to PWD names: 257, a blank, then the path in double
// quotes, a quote within it doubled ("257 \"/site/a\"\"b\" is the current directory" names
// /site/a"b); nothing for any other line.
std::optional<QByteArray> reportedFolder(QByteArrayView line);

// The line of the reply that ended a listing's transfer (its lines as they came) in which
// the server, though it confirms the transfer with a 226, says the listing is not whole:
// it could not read the folder, or it stopped at a limit of its own. Nothing where it says
// no such thing. Only the words servers were seen to send are known.
std::optional<QByteArrayView> lineSayingAListingIsNotWhole(QByteArrayView reply);

// The lines of a reply (its lines as they came) that give its reason, as a log line
// quotes them: every line where the reply is short (replyReasonLines lines and
// replyReasonBytes in all at most: pure-ftpd's "451-Error during write to file / 451-Transfer
// aborted / 451 0.019 seconds..."), else its first line, which names the reason, and its
// last, each cut to half of that, with " / ... / " between them (a single line is cut to
// replyReasonBytes); without line ends and blank lines, joined by " / ".
QByteArray replyReason(QByteArrayView lines);
inline constexpr qsizetype replyReasonLines = 4;
inline constexpr qsizetype replyReasonBytes = 200;

// The replies to one sequence of commands, in the order they come.
class _kqFtpReplySequence {
public:
    struct Step {
        QByteArray verb;
        bool mayFail = false;  // the sequence goes on when the server refuses it
    };
    // What one command got: its verdict, and the final line of its reply (without the
    // line end; empty when none came).
    struct Answer {
        _kqFtpVerdict verdict = _kqFtpVerdict::unclear;
        int code = 0;
        QByteArray line;
    };

    // Replies kept of a line: a server may send anything.
    static constexpr qsizetype maxLineBytes = 200;

    explicit _kqFtpReplySequence(std::vector<Step> steps = {});

    // The final line of the reply to the next command that is not answered yet. False
    // when no command is to follow it: the sequence is answered whole, or it stops here
    // (the answer is unclear, or a refusal of a command that may not fail).
    bool take(int code, QByteArrayView line);
    // The operation ended before every command was answered (the server did not answer,
    // the run was told to end): the first command not answered is unclear, and the
    // sequence stops there.
    void endWithoutReply();

    // Takes back the answers from `index` on, to send those commands again (in their
    // folder, when the server refused a whole path).
    void reopenAt(int index);

    int size() const { return int(steps.size()); }
    const Step& step(int index) const { return steps[size_t(index)]; }
    // How many commands got a reply, or were given up (endWithoutReply).
    int answeredCount() const { return int(answers.size()); }
    const Answer& answer(int index) const { return answers[size_t(index)]; }
    // The command the sequence stopped at (see take), or -1 when it did not (yet).
    int stoppedAt() const { return stop; }
    // Whether every command was answered, and confirmed unless it may fail and was
    // refused.
    bool confirmed() const { return stop < 0 && answeredCount() == size(); }
    // Whether commands remain to be sent: nothing stopped the sequence before them.
    bool goesOn() const { return stop < 0 && answeredCount() < size(); }

private:
    // Whether the answer to command `index` stops the sequence.
    bool stops(int index) const;

    std::vector<Step> steps;
    std::vector<Answer> answers;
    int stop = -1;
};
