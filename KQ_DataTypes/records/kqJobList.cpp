/*
 * Makes the job-list records and checks a job-list answer that arrives from the server. Each
 * constructor zeroes the whole record before it sets its version word, so padding and unused
 * entries hold no stray bytes. acceptFromWire runs the same head checks as acceptHead, then clamps
 * only the counted entries' texts.
 */
#include "kqJobList.h"

#include "kqJobID.h"
#include "kqRecord.h"

#include <limits>

namespace kqJ {

_JobMinInfo::_JobMinInfo() { kqZeroRecord(*this); }

void _JobMinInfo::clampLengths() {
    userName.clampLength();
    companyProjectName.clampLength();
    rendererName.clampLength();
    carriedText.clampLength();
}

QString _JobMinInfo::IDstr() const { return ID2str(ID); }

}  // namespace kqJ

_JobListRequest::_JobListRequest() {
    kqZeroRecord(*this);
    version = versionWord;
    // 255 sets every status bit, so a new request asks for jobs of all states.
    filter = 255;
}

_JobListAnswer::_JobListAnswer() {
    kqZeroRecord(*this);
    version = versionWord;
}

std::unique_ptr<_JobListAnswer> _JobListAnswer::create() { return std::unique_ptr<_JobListAnswer>(new _JobListAnswer); }

bool _JobListAnswer::acceptHead(quint16 version, int count, QString& error) {
    if (version != versionWord) {
        error = QStringLiteral("jobListReturn: Incompatible kqServer version");
        return false;
    }
    if (count < 0) {
        error = QStringLiteral("jobListReturn: kqServer sent a job list with an invalid count (%1)").arg(count);
        return false;
    }
    return true;
}

bool _JobListAnswer::acceptFromWire(QString& error) {
    // Checked against the block's own head fields, so a whole-block reader and a piece-by-piece
    // reader reject the same answers.
    if (!acceptHead(version, count, error)) return false;
    // The count is a signed 16-bit number, so it cannot pass the 52,000 entries.
    static_assert(std::numeric_limits<decltype(count)>::max() < entryCapacity);
    // Entries past count are left as they arrived.
    for (int i = 0; i < count; ++i) entries[i].clampLengths();
    return true;
}
