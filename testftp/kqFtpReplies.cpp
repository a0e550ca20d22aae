/*
 * Reads single lines and whole replies of the FTP control connection into reply codes, verdicts, a
 * PWD folder, a sign that a listing is cut, and a short reason for a log line. _kqFtpReplySequence
 * keeps one Answer per Step, in step order. take and endWithoutReply append an answer and set stop
 * at the first answer that stops the sequence; reopenAt drops answers and finds stop again among
 * those it keeps. goesOn must hold before the next command of a sequence is sent.
 */
#include "kqFtpReplies.h"

#include <algorithm>
#include <iterator>

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

std::optional<int> finalReplyCode(QByteArrayView line) {
    // A line of three digits alone, or with '-' at index 3 (a continuation such as "550-..."),
    // gives nothing.
    if (line.size() < 4 || !isDigit(line[0]) || !isDigit(line[1]) || !isDigit(line[2]) || line[3] != ' ')
        return std::nullopt;
    return (line[0] - '0') * 100 + (line[1] - '0') * 10 + (line[2] - '0');
}

_kqFtpVerdict replyVerdict(QByteArrayView verb, int code) {
    // Refusal is checked first; 1xx, every 3xx but a RNFR's 350, and codes outside 100-599 all
    // fall through to unclear.
    if (code >= 400 && code < 600) return _kqFtpVerdict::refused;
    if (code >= 200 && code < 300) return _kqFtpVerdict::confirmed;
    // RNFR is accepted when its rename waits for the RNTO.
    if (code == 350 && verb == "RNFR") return _kqFtpVerdict::confirmed;
    return _kqFtpVerdict::unclear;
}

std::optional<QByteArray> reportedFolder(QByteArrayView line) {
    // A line that is not a final line gives nullopt, which never equals 257; index 4 must be the
    // opening quote.
    if (finalReplyCode(line) != 257 || line.size() < 5 || line[4] != '"') return std::nullopt;
    QByteArray folder;
    for (qsizetype i = 5; i < line.size(); ++i) {
        if (line[i] != '"') {
            folder += line[i];
        } else if (i + 1 < line.size() && line[i + 1] == '"') {
            folder += '"';
            ++i;
        } else {
            // The first lone quote ends the path, and any text after it is ignored.
            return folder;
        }
    }
    return std::nullopt;  // no closing quote: cut
}

std::optional<QByteArrayView> lineSayingAListingIsNotWhole(QByteArrayView reply) {
    // Each after "226 " or, on a line before the reply's last, "226-".
    static constexpr QByteArrayView notWhole[] = {
        // vsftpd, for a folder it may enter but not read (its listing holds no line).
        "Transfer done (but failed to open directory)",
        // pure-ftpd, for such a folder, before its last line "226 0 matches total".
        "Sorry, we were unable to read [",
        // pure-ftpd, for a folder of more entries than its limit (-L): the listing is cut there.
        "Output truncated to ",
    };
    while (!reply.isEmpty()) {
        const qsizetype end = reply.indexOf('\n');
        // The line keeps its '\n' so that the slice below moves past it; a last line without a
        // line end is the whole remainder.
        const QByteArrayView line = end < 0 ? reply : reply.first(end + 1);
        reply = reply.sliced(line.size());
        // Only lines whose code is 226 followed by a blank or a dash are compared; every other
        // line is skipped.
        if (!line.startsWith("226") || line.size() < 4 || (line[3] != ' ' && line[3] != '-')) continue;
        const QByteArrayView words = line.sliced(4);
        if (std::any_of(std::begin(notWhole), std::end(notWhole),
                        [&](QByteArrayView said) { return words.startsWith(said); }))
            return line;
    }
    return std::nullopt;
}

QByteArray replyReason(QByteArrayView lines) {
    static constexpr QByteArrayView separator = " / ";
    std::vector<QByteArrayView> kept;
    qsizetype bytes = 0;
    while (!lines.isEmpty()) {
        const qsizetype end = lines.indexOf('\n');
        // The '\n' is dropped here and the '\r' before it below, so the joined reason holds no
        // line ends.
        QByteArrayView line = end < 0 ? lines : lines.first(end);
        lines = end < 0 ? QByteArrayView() : lines.sliced(end + 1);
        while (line.endsWith('\r')) line.chop(1);
        if (line.trimmed().isEmpty()) continue;
        // Only the first and the last are needed once it is long.
        if (kept.size() == size_t(replyReasonLines) + 1) kept.pop_back();
        bytes += (kept.empty() ? 0 : separator.size()) + line.size();
        kept.push_back(line);
    }
    // Empty input keeps nothing; it passes the test below as whole and joins to an empty reason.
    if (kept.size() == 1) return kept.front().first(std::min(kept.front().size(), replyReasonBytes)).toByteArray();
    const bool whole = kept.size() <= size_t(replyReasonLines) && bytes <= replyReasonBytes;
    if (!whole) {
        // With 200 bytes this gives (200 - 6 - 3) / 2 = 95, so first part, " / ... / " and last
        // part take at most 199 bytes.
        const qsizetype half = (replyReasonBytes - 2 * separator.size() - 3) / 2;
        QByteArray reason = kept.front().first(std::min(kept.front().size(), half)).toByteArray();
        reason += separator;
        reason += "...";
        reason += separator;
        reason += kept.back().first(std::min(kept.back().size(), half));
        return reason;
    }
    QByteArray reason;
    for (const QByteArrayView line : kept) {
        if (!reason.isEmpty()) reason += separator;
        reason += line;
    }
    return reason;
}

_kqFtpReplySequence::_kqFtpReplySequence(std::vector<Step> steps) : steps(std::move(steps)) {}

bool _kqFtpReplySequence::take(int code, QByteArrayView line) {
    if (!goesOn()) return false;
    // The next unanswered command is at answeredCount, which goesOn has kept below size.
    const int index = answeredCount();
    Answer answer;
    // The verdict takes the step's verb, so a 350 confirms only a RNFR step.
    answer.verdict = replyVerdict(steps[size_t(index)].verb, code);
    answer.code = code;
    answer.line = line.first(std::min(line.size(), maxLineBytes)).toByteArray();
    answers.push_back(std::move(answer));
    // Once stop is set, goesOn is false and later calls add nothing.
    if (stops(index)) stop = index;
    return goesOn();
}

void _kqFtpReplySequence::endWithoutReply() {
    if (!goesOn()) return;
    // A default Answer is unclear, with code 0 and an empty line; stopping on it keeps confirmed
    // false.
    answers.push_back({});  // unclear
    stop = answeredCount() - 1;
}

void _kqFtpReplySequence::reopenAt(int index) {
    // index equal to answeredCount removes nothing and only finds stop again; any other
    // out-of-range index is ignored.
    if (index < 0 || index > answeredCount()) return;
    answers.resize(size_t(index));
    stop = -1;
    // Answers are never added after stop, so cutting before it clears stop; the loop finds the
    // first stopping answer that is kept.
    for (int i = 0; i < index && stop < 0; ++i)
        if (stops(i)) stop = i;
}

bool _kqFtpReplySequence::stops(int index) const {
    const _kqFtpVerdict verdict = answers[size_t(index)].verdict;
    // A confirmed answer never stops the sequence; a refusal stops it only where the step may not
    // fail.
    return verdict == _kqFtpVerdict::unclear || (verdict == _kqFtpVerdict::refused && !steps[size_t(index)].mayFail);
}
