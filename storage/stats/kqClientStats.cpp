/*
 * Accessors and the loader of the client statistics image. Every indexed getter clamps its index
 * into the array's range, so a bad index gives the first or last entry instead of leaving the
 * array. A job-thread slot is free when its status or jobSuccessful is negative, which clear()
 * sets after zeroing, and jobThreadsInUse counts up to the first free slot. loadFromFile zeroes
 * the image, reads it whole from the container, and clears it again unless the read succeeded with
 * the current or the older structure ID.
 */
#include "kqClientStats.h"

#include "kqContainer.h"
#include "kqDataError.h"
#include "kqFileHelpers.h"
#include "kqJobID.h"
#include "kqRecord.h"
#include "kqStringQt.h"

namespace {

// The position of the first free slot, the slot count when none is free.
template <class Slot, int N, class IsFree>
int slotsInUse(const Slot (&entries)[N], IsFree isFree) {
    // Scanning stops at the first free slot, so a used slot after a free one is not counted: used,
    // used, free, used gives 2.
    for (int i = 0; i < N; ++i)
        if (isFree(entries[i])) return i;
    return N;
}

}  // namespace

QString _ClientStatsDayDataJobthread::jobIDShortStr() const {
    kqJ::_IDShort id;
    id.fromInt32(jobIDShort);
    return id.str();
}

// With jobThreadCount 8, an index of -3 gives slot 0 and one of 12 gives slot 7.
_ClientStatsDayDataJobthread _ClientStatsDayData::jobThread(const int& index) const {
    return jobThreads[qBound(0, index, jobThreadCount - 1)];
}

int _ClientStatsDayData::jobThreadsInUse() const {
    return slotsInUse(jobThreads, [](const _ClientStatsDayDataJobthread& slot) { return slot.status < 0; });
}

_ClientStatsDayDataHourlyJobThread _ClientStatsDayDataHourly::jobThread(const int& index) const {
    return jobThreads[qBound(0, index, jobThreadCount - 1)];
}

int _ClientStatsDayDataHourly::jobThreadsInUse() const {
    return slotsInUse(jobThreads, [](const _ClientStatsDayDataHourlyJobThread& slot) { return slot.jobSuccessful < 0; });
}

void _ClientStatsDay::clear() {
    kqZeroRecord(*this);
    // Zeroing leaves status and jobSuccessful at 0, which reads as in use; -1 marks every slot
    // free.
    for (_ClientStatsDayData& sample : samples)
        for (_ClientStatsDayDataJobthread& slot : sample.jobThreads) slot.status = -1;
    for (_ClientStatsDayDataHourly& hour : hourly)
        for (_ClientStatsDayDataHourlyJobThread& slot : hour.jobThreads) slot.jobSuccessful = -1;
}

_ClientStatsDayData _ClientStatsDay::data(const int& index) const { return samples[qBound(0, index, sampleCount - 1)]; }

_ClientStatsDayDataHourly _ClientStatsDay::dataHourly(const int& index) const {
    return hourly[qBound(0, index, hourCount - 1)];
}

std::unique_ptr<_kqClientStats_data> _kqClientStats_data::create() {
    std::unique_ptr<_kqClientStats_data> image(new _kqClientStats_data);
    kqZeroRecord(*image);
    return image;
}

void _kqClientStats_data::clear() {
    for (_ClientStatsDay& day : days) day.clear();
    // The error text is left as it is, and an image read with the older ID is labelled current
    // from here on.
    StructureID = structureID;
}

const _ClientStatsDay& _kqClientStats_data::day(const int& index) const { return days[qBound(0, index, dayCount - 1)]; }

bool _kqClientStats_data::loadFromFile(const QString& path) {
    errorText.clear();
    if (path.isEmpty()) {
        errorText = QStringLiteral("Filepath to client stat file is empty!");
        return false;
    }
    if (!kqFileExists(path, nullptr, nullptr)) {
        errorText = "File '" + path + "' doesn't exist!";
        return false;
    }
    // Nothing of the previous image may survive a read that stops part way.
    kqZeroRecord(*this);
    kqStreamFault fault = kqStreamFault::none;
    const int code = readContainerRecord(path, true, this, sizeof *this, &fault);
    // The file's bytes at the error text and the padding mean nothing.
    errorText.clear();
    padding[0] = padding[1] = 0;
    if (code != 0) {
        // clear() does not touch errorText, so the message set next is kept.
        clear();
        // A wrong length keeps the words of a wrong check value, which this file's refusal has
        // always given both.
        if (fault == kqStreamFault::wrongLength) fault = kqStreamFault::none;
        errorText = "Unable to load client stat file '" + path + "' " + dataErrorText(code, fault).toQString();
        return false;
    }
    // The older ID is accepted without conversion, and StructureID keeps it.
    if (StructureID != structureID && StructureID != olderStructureID) {
        clear();
        errorText = "Unable to load stat file '" + path + "' Wrong Version/Magic ID";
        return false;
    }
    return true;
}
