// Reading a job-list answer whole before the list takes any of it: the first block (the
// entries of every job, the version, the counts), the size its header announced against
// the size the counts make, then one block per changed job, and the stream's end. Only
// the blocks of jobs the answer lists are kept; the others are read past, as the list
// would drop their records at once.

#include "kqLocalJobList.h"

#include "kqJobListStream.h"
#include "kqRecord.h"

#include <algorithm>
#include <new>

namespace {

const QString uncompressError = QStringLiteral("jobListReturn: Error uncompressing data");
const QString sizeError = QStringLiteral("Decompressed data size does not match");

// Bytes of one record block of a data class; classes without records have none.
int64_t blockSize(uint8_t dataClass) {
    switch (dataClass) {
    case _JobList::jlBasic: return int64_t(sizeof(kqJ::_JobBasics));
    case _JobList::jlSend: return int64_t(sizeof(kqJ::_JobSend));
    default: return 0;
    }
}

}  // namespace

bool _JobList::readAnswer(_KQ_DataBuffer& buffer, uint32_t announcedSize, Answer& answer, QString& errorText) {
    _JobListStream stream(buffer);
    if (!stream.begun()) {
        errorText = uncompressError;
        return false;
    }
    if (!readHead(stream, answer, errorText)) return false;
    if (int64_t(sizeof(_JobListAnswer)) + answer.jobCount * blockSize(answer.dataClass) != int64_t(announcedSize)) {
        errorText = sizeError;
        return false;
    }
    if (!readRecords(stream, answer, errorText)) return false;
    switch (stream.finish()) {
    case _JobListStream::complete: return true;
    case _JobListStream::sizeDiffers: errorText = sizeError; return false;
    case _JobListStream::corrupt: errorText = uncompressError; return false;
    }
    return false;
}

// The first block (15 MB, mostly unused entries) is read piece by piece: its head, the
// counted entries straight into the staging array, the rest through the stream's window,
// its tail. The checks come after the whole block arrived.
bool _JobList::readHead(_JobListStream& stream, Answer& answer, QString& errorText) {
    constexpr int64_t entriesAt = offsetof(_JobListAnswer, entries);
    constexpr int64_t tailAt = offsetof(_JobListAnswer, jobCount);
    char lead[entriesAt];
    char tail[sizeof(_JobListAnswer) - tailAt];
    const auto cameWhole = [&](_JobListStream::Outcome outcome) {
        if (outcome == _JobListStream::complete) return true;
        errorText = uncompressError;
        return false;
    };
    if (!cameWhole(stream.read(lead, sizeof lead))) return false;
    const int count = kqFieldAt<qint16>(lead, offsetof(_JobListAnswer, count));
    const int held = std::clamp(count, 0, _JobListAnswer::entryCapacity);
    try {
        staging.resize(size_t(held));
    } catch (const std::bad_alloc&) {
        staging.clear();
        errorText = uncompressError;
        return false;
    }
    const int64_t heldBytes = held * int64_t(sizeof(kqJ::_JobMinInfo));
    if (!cameWhole(stream.read(staging.data(), unsigned(heldBytes))) ||
        !cameWhole(stream.skip(tailAt - entriesAt - heldBytes)) || !cameWhole(stream.read(tail, sizeof tail)))
        return false;

    if (!_JobListAnswer::acceptHead(kqFieldAt<quint16>(lead, offsetof(_JobListAnswer, version)), count, errorText))
        return false;
    answer.serverTime = kqFieldAt<_kqTime>(lead, offsetof(_JobListAnswer, serverTime));
    answer.jobCount = kqFieldAt<qint16>(tail, 0);
    answer.dataClass = kqFieldAt<quint8>(tail, offsetof(_JobListAnswer, dataClass) - tailAt);
    if (answer.jobCount < 0) {
        errorText =
            QStringLiteral("jobListReturn: kqServer sent a job list with an invalid job count (%1)").arg(answer.jobCount);
        return false;
    }
    stagingPositions.clear();
    stagingPositions.reserve(staging.size());
    for (int i = 0; i < held; ++i) {
        kqJ::_JobMinInfo& entry = staging[size_t(i)];
        entry.clampLengths();
        stagingPositions.try_emplace(entry.ID, i);
    }
    return true;
}

bool _JobList::readRecords(_JobListStream& stream, Answer& answer, QString& errorText) {
    const bool basics = answer.dataClass == jlBasic;
    if (!basics && answer.dataClass != jlSend) return true;
    try {
        for (int i = 0; i < answer.jobCount; ++i) {
            _JobListStream::Outcome outcome;
            if (basics) {
                if (!workBasics) workBasics = kqJ::_JobBasics::create();
                outcome = stream.read(workBasics.get(), sizeof(kqJ::_JobBasics));
                if (outcome == _JobListStream::complete) keepBasics(answer);
            } else {
                if (!workSend) workSend = kqJ::_JobSend::create();
                outcome = stream.read(workSend.get(), sizeof(kqJ::_JobSend));
                if (outcome == _JobListStream::complete) keepSend(answer);
            }
            if (outcome == _JobListStream::sizeDiffers) {
                errorText = sizeError;
                return false;
            }
            if (outcome == _JobListStream::corrupt) {
                errorText = uncompressError + (basics ? QStringLiteral(" (2)") : QStringLiteral(" (3)"));
                return false;
            }
        }
    } catch (const std::bad_alloc&) {
        errorText = QStringLiteral("jobListReturn: No memory left for the records of %1 jobs").arg(answer.jobCount);
        return false;
    }
    return true;
}

// A listed job's basics, with the defaults of a job's other parts applied, become its
// record; a block of a job the answer does not list stays in the work record, which the
// next block overwrites.
void _JobList::keepBasics(Answer& answer) {
    const quint64 id = workBasics->ID;  // a copy: the record packs it unaligned
    if (!stagingPositions.contains(id)) return;
    workBasics->clampLengths();
    kqJ::_JobSend::setBasicsDefaults(*workBasics);
    kqJ::_JobSend::clearBasicsInfo(*workBasics);
    JobNode& node = answer.records[id];
    node.kind = dkBasics;
    node.updateTime = answer.serverTime;
    std::swap(node.basics, workBasics);
}

void _JobList::keepSend(Answer& answer) {
    const quint64 id = workSend->basics.ID;
    if (!stagingPositions.contains(id)) return;
    workSend->clampLengths();
    JobNode& node = answer.records[id];
    node.kind = dkSend;
    node.updateTime = answer.serverTime;
    std::swap(node.send, workSend);
}
