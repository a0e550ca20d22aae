// The replies of an FTP server to a sequence of commands, as the mirror's session reads
// them: any bytes, split into lines, each line's reply code read as libcurl reads it and
// handed to the sequence until it says nothing more is to be sent. Besides never
// crashing: a command counts as confirmed only by a 2xx final line (a RNFR by a 350),
// a refusal only by a 4xx or 5xx; nothing is taken after the sequence stopped (no RNTO
// after a RNFR the server did not take); the sequence stops at the first unclear answer
// and at the first refusal of a command that may not fail, and is confirmed only when
// every command was answered so. The folder a line names as a reply to PWD is the one its
// quotes hold, each quote within it doubled, and nothing else. The line that says a
// listing is not whole is one whole 226 line of the replies. The words that give a reply's
// reason are bounded, one line, and begin with its first line that is not blank.

#include "fuzzInput.h"
#include "kqFtpReplies.h"

#include <QByteArray>
#include <QList>
#include <cstdlib>
#include <span>

namespace {

void check(bool condition) {
    if (!condition) std::abort();
}

// The verbs the mirror's sequences send.
const char* const verbs[] = {"RNFR", "RNTO", "DELE", "SITE CHMOD 644", "SIZE", "TYPE I", "MKD", "RMD"};

bool isDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput input(data, size);
    // Up to four commands: a verb each, and whether it may fail.
    const uint8_t count = 1 + input.next<uint8_t>() % 4;
    std::vector<_kqFtpReplySequence::Step> steps;
    for (uint8_t i = 0; i < count; ++i) {
        const uint8_t chosen = input.next<uint8_t>();
        steps.push_back({QByteArray(verbs[chosen % std::size(verbs)]), (chosen & 0x80) != 0});
    }
    const std::span<const uint8_t> rest = input.rest();
    const QByteArray replies(reinterpret_cast<const char*>(rest.data()), qsizetype(rest.size()));

    if (const std::optional<QByteArrayView> notWhole = lineSayingAListingIsNotWhole(replies)) {
        const qsizetype at = notWhole->data() - replies.constData();
        check(at >= 0 && at + notWhole->size() <= replies.size() && (at == 0 || replies[at - 1] == '\n'));
        check(notWhole->endsWith('\n') || at + notWhole->size() == replies.size());
        check(notWhole->startsWith("226") && notWhole->size() > 4 && (notWhole->at(3) == ' ' || notWhole->at(3) == '-'));
    }

    const QByteArray reason = replyReason(replies);
    check(reason.size() <= replyReasonBytes && !reason.contains('\n'));
    for (QByteArray line : replies.split('\n')) {
        while (line.endsWith('\r')) line.chop(1);
        if (line.trimmed().isEmpty()) continue;
        check(reason.startsWith(line.first(std::min(line.size(), qsizetype(90)))));
        break;
    }

    _kqFtpReplySequence sequence(steps);
    QList<QByteArray> finalLines;  // of the replies taken, in order
    bool goesOn = true;
    for (const QByteArray& line : replies.split('\n')) {
        if (const std::optional<QByteArray> folder = reportedFolder(line)) {
            QByteArray quoted = *folder;
            quoted.replace("\"", "\"\"");
            check(line.startsWith("257 \"" + quoted + '"'));
        }
        const std::optional<int> code = finalReplyCode(line);
        // A final line is three digits and a blank, nothing else.
        check(code.has_value() == (line.size() >= 4 && isDigit(line[0]) && isDigit(line[1]) && isDigit(line[2]) &&
                                   line[3] == ' '));
        if (!code) continue;
        check(*code >= 0 && *code <= 999 && *code == line.first(3).toInt());
        if (!goesOn) {
            // Nothing more is sent, so nothing more is taken.
            const int answered = sequence.answeredCount();
            check(!sequence.take(*code, line) && sequence.answeredCount() == answered);
            continue;
        }
        finalLines.append(line);
        goesOn = sequence.take(*code, line);
        check(goesOn == sequence.goesOn());
    }
    sequence.endWithoutReply();  // the operation ended
    check(!sequence.goesOn());

    const int stop = sequence.stoppedAt();
    check(stop < sequence.size());
    check(sequence.answeredCount() == (stop >= 0 ? stop + 1 : sequence.size()));
    check(sequence.confirmed() == (stop < 0));
    for (int i = 0; i < sequence.answeredCount(); ++i) {
        const _kqFtpReplySequence::Answer& answer = sequence.answer(i);
        const bool rnfr = sequence.step(i).verb == "RNFR";
        switch (answer.verdict) {
        case _kqFtpVerdict::confirmed:
            check((answer.code >= 200 && answer.code < 300) || (rnfr && answer.code == 350));
            break;
        case _kqFtpVerdict::refused: check(answer.code >= 400 && answer.code < 600); break;
        case _kqFtpVerdict::unclear:
            check(answer.code < 200 || (answer.code >= 300 && answer.code < 400 && !(rnfr && answer.code == 350)) ||
                  answer.code >= 600);
            break;
        }
        // The line it was judged by, when one came.
        if (answer.code > 0) check(i < finalLines.size() && finalLines[i].startsWith(answer.line));
        // Before the stop every command was confirmed, or refused where it may fail; the
        // stop is an unclear answer or a refusal of a command that may not fail.
        const bool goesPast = answer.verdict == _kqFtpVerdict::confirmed ||
                              (answer.verdict == _kqFtpVerdict::refused && sequence.step(i).mayFail);
        check(goesPast == (i != stop));
    }
    return 0;
}
