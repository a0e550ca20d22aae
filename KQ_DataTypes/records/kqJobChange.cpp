/*
 * Builds the two job-change requests. Each constructor zeroes its record and writes the fixed
 * header words, and create is the only way to make one. Both setJobIDs share one template that
 * checks the list against the array's capacity before copying anything.
 */
#include "kqJobChange.h"

#include "kqRecord.h"

#include <algorithm>

namespace {

template <size_t Capacity>
bool storeJobIDs(quint64 (&target)[Capacity], quint16& count, std::span<const quint64> ids, QString& error) {
    // Checked before the copy, so a list too long leaves IDs and count unchanged; the count always
    // fits a quint16.
    if (ids.size() > Capacity) {
        error = QStringLiteral("%1 jobs given, but one request holds at most %2").arg(ids.size()).arg(Capacity);
        return false;
    }
    std::copy(ids.begin(), ids.end(), target);
    count = quint16(ids.size());
    return true;
}

}  // namespace

_JobCommandSend::_JobCommandSend() {
    kqZeroRecord(*this);
    version = versionWord;
    carriedFFFF = 0xFFFF;
}

std::unique_ptr<_JobCommandSend> _JobCommandSend::create() {
    return std::unique_ptr<_JobCommandSend>(new _JobCommandSend);
}

bool _JobCommandSend::setJobIDs(std::span<const quint64> ids, QString& error) {
    return storeJobIDs(jobIDs, jobCount, ids, error);
}

_JobSettingSend::_JobSettingSend() {
    kqZeroRecord(*this);
    version = versionWord;
    carriedOne = 1;
    carriedFFFF = 0xFFFF;
}

std::unique_ptr<_JobSettingSend> _JobSettingSend::create() {
    return std::unique_ptr<_JobSettingSend>(new _JobSettingSend);
}

bool _JobSettingSend::setJobIDs(std::span<const quint64> ids, QString& error) {
    return storeJobIDs(jobIDs, jobCount, ids, error);
}
