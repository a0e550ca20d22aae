// Checking a job-list answer whole before the list takes any of it: the first block (the
// version, the count, the entries, the job count and data class), the size its header
// announced against the size the counts make, every record, and the stream's end (its check
// value, nothing after it). All of it passes through scratch memory and only the job IDs are
// kept, so that a broken answer costs about the time to inflate it and no record.

#include "kqLocalJobList.h"

#include "kqJobListStream.h"
#include "kqRecord.h"

#include <algorithm>

namespace {

const QString uncompressError = QStringLiteral("jobListReturn: Error uncompressing data");
const QString sizeError = QStringLiteral("Decompressed data size does not match");

constexpr int64_t entriesAt = offsetof(_JobListAnswer, entries);
constexpr int64_t tailAt = offsetof(_JobListAnswer, jobCount);
// Entries checked per piece (74 KB).
constexpr int entryBatch = 256;

// Bytes of one record block of a data class; classes without records have none.
int64_t blockSize(uint8_t dataClass) {
    switch (dataClass) {
    case _JobList::jlBasic: return int64_t(sizeof(kqJ::_JobBasics));
    case _JobList::jlSend: return int64_t(sizeof(kqJ::_JobSend));
    default: return 0;
    }
}

// Whether a piece came whole; else errorText says why: the stream ended before it, or zlib
// refused the data (`where` names a record's kind).
bool cameWhole(_JobListStream::Outcome outcome, QString& errorText, const QString& where = QString()) {
    if (outcome == _JobListStream::complete) return true;
    errorText = outcome == _JobListStream::sizeDiffers ? sizeError : uncompressError + where;
    return false;
}

}  // namespace

bool _JobList::checkAnswer(_JobListStream& stream, uint32_t announcedSize, Answer& answer, QString& errorText) {
    if (!stream.begun()) {
        errorText = uncompressError;
        return false;
    }
    if (!checkHead(stream, answer, errorText)) return false;
    if (int64_t(sizeof(_JobListAnswer)) + answer.jobCount * blockSize(answer.dataClass) != int64_t(announcedSize)) {
        errorText = sizeError;
        return false;
    }
    return checkRecords(stream, answer, errorText) && cameWhole(stream.finish(), errorText);
}

// The first block (15 MB, mostly unused entries): its head is checked as soon as it came,
// the counted entries pass in pieces, the rest through the stream's window, then its tail.
bool _JobList::checkHead(_JobListStream& stream, Answer& answer, QString& errorText) {
    char lead[entriesAt];
    if (!cameWhole(stream.read(lead, sizeof lead), errorText)) return false;
    const int count = kqFieldAt<qint16>(lead, offsetof(_JobListAnswer, count));
    if (!_JobListAnswer::acceptHead(kqFieldAt<quint16>(lead, offsetof(_JobListAnswer, version)), count, errorText))
        return false;
    answer.serverTime = kqFieldAt<_kqTime>(lead, offsetof(_JobListAnswer, serverTime));

    answer.listed.reserve(size_t(count));
    std::vector<kqJ::_JobMinInfo> batch(size_t(std::min(count, entryBatch)));
    for (int done = 0; done < count;) {
        const int n = std::min(count - done, entryBatch);
        if (!cameWhole(stream.read(batch.data(), unsigned(n * sizeof(kqJ::_JobMinInfo))), errorText)) return false;
        for (int i = 0; i < n; ++i) answer.listed.push_back(batch[size_t(i)].ID);
        done += n;
    }
    char tail[sizeof(_JobListAnswer) - tailAt];
    if (!cameWhole(stream.skip(tailAt - entriesAt - count * int64_t(sizeof(kqJ::_JobMinInfo))), errorText) ||
        !cameWhole(stream.read(tail, sizeof tail), errorText))
        return false;
    answer.jobCount = kqFieldAt<qint16>(tail, 0);
    answer.dataClass = kqFieldAt<quint8>(tail, offsetof(_JobListAnswer, dataClass) - tailAt);
    if (answer.jobCount >= 0) return true;
    errorText =
        QStringLiteral("jobListReturn: kqServer sent a job list with an invalid job count (%1)").arg(answer.jobCount);
    return false;
}

// Every record through the one scratch record of its kind; its job ID is kept (a full
// record begins with the job's basics).
static_assert(offsetof(kqJ::_JobSend, basics) == 0);

bool _JobList::checkRecords(_JobListStream& stream, Answer& answer, QString& errorText) {
    const int64_t size = blockSize(answer.dataClass);
    if (size == 0) return true;
    void* scratch = nullptr;
    if (answer.dataClass == jlBasic) {
        if (!workBasics) workBasics = kqJ::_JobBasics::create();
        scratch = workBasics.get();
    } else {
        if (!workSend) workSend = kqJ::_JobSend::create();
        scratch = workSend.get();
    }
    const QString where = answer.dataClass == jlBasic ? QStringLiteral(" (2)") : QStringLiteral(" (3)");
    answer.recorded.reserve(size_t(answer.jobCount));
    for (int i = 0; i < answer.jobCount; ++i) {
        if (!cameWhole(stream.read(scratch, unsigned(size)), errorText, where)) return false;
        answer.recorded.push_back(kqFieldAt<quint64>(scratch, offsetof(kqJ::_JobBasics, ID)));
    }
    return true;
}
