#include "kqFtpReplies.h"

#include <algorithm>

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

std::optional<int> finalReplyCode(QByteArrayView line) {
    if (line.size() < 4 || !isDigit(line[0]) || !isDigit(line[1]) || !isDigit(line[2]) || line[3] != ' ')
        return std::nullopt;
    return (line[0] - '0') * 100 + (line[1] - '0') * 10 + (line[2] - '0');
}

_kqFtpVerdict replyVerdict(QByteArrayView verb, int code) {
    if (code >= 400 && code < 600) return _kqFtpVerdict::refused;
    if (code >= 200 && code < 300) return _kqFtpVerdict::confirmed;
    // RNFR is accepted when its rename waits for the RNTO.
    if (code == 350 && verb == "RNFR") return _kqFtpVerdict::confirmed;
    return _kqFtpVerdict::unclear;
}

std::optional<QByteArray> reportedFolder(QByteArrayView line) {
    if (finalReplyCode(line) != 257 || line.size() < 5 || line[4] != '"') return std::nullopt;
    QByteArray folder;
    for (qsizetype i = 5; i < line.size(); ++i) {
        if (line[i] != '"') {
            folder += line[i];
        } else if (i + 1 < line.size() && line[i + 1] == '"') {
            folder += '"';
            ++i;
        } else {
            return folder;
        }
    }
    return std::nullopt;  // no closing quote: cut
}

_kqFtpReplySequence::_kqFtpReplySequence(std::vector<Step> steps) : steps(std::move(steps)) {}

bool _kqFtpReplySequence::take(int code, QByteArrayView line) {
    if (!goesOn()) return false;
    const int index = answeredCount();
    Answer answer;
    answer.verdict = replyVerdict(steps[size_t(index)].verb, code);
    answer.code = code;
    answer.line = line.first(std::min(line.size(), maxLineBytes)).toByteArray();
    answers.push_back(std::move(answer));
    if (stops(index)) stop = index;
    return goesOn();
}

void _kqFtpReplySequence::endWithoutReply() {
    if (!goesOn()) return;
    answers.push_back({});  // unclear
    stop = answeredCount() - 1;
}

void _kqFtpReplySequence::reopenAt(int index) {
    if (index < 0 || index > answeredCount()) return;
    answers.resize(size_t(index));
    stop = -1;
    for (int i = 0; i < index && stop < 0; ++i)
        if (stops(i)) stop = i;
}

bool _kqFtpReplySequence::stops(int index) const {
    const _kqFtpVerdict verdict = answers[size_t(index)].verdict;
    return verdict == _kqFtpVerdict::unclear || (verdict == _kqFtpVerdict::refused && !steps[size_t(index)].mayFail);
}
