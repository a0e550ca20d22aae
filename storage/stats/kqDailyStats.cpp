#include "kqDailyStats.h"

#include "kqDataBuffer.h"
#include "kqFileHelpers.h"
#include "kqPath.h"
#include "kqRecord.h"
#include "kqStringQt.h"

namespace {

#pragma pack(push, 4)
// The record of type 0xA202: the same size, the name's units first and its length after them.
struct OlderStatDay {
    char16_t nameUnits[50];
    char16_t unusedUnit;
    quint16 nameLength;
    quint8 carried104[2];
    quint8 type;
    quint8 carried107[5];
    _SingleStat samples[_SingleStatDay::sampleCount];
};
#pragma pack(pop)
static_assert(sizeof(OlderStatDay) == sizeof(_SingleStatDay) && offsetof(OlderStatDay, nameLength) == 102 &&
              offsetof(OlderStatDay, type) == 106 && offsetof(OlderStatDay, samples) == 112);

constexpr int recordSize = sizeof(_SingleStatDay);

_SingleStatDay fromOlderLayout(const OlderStatDay& older) {
    _SingleStatDay record;
    kqZeroRecord(record);
    record.name.append(older.nameUnits, qMin<int>(older.nameLength, _kqString<50>::capacity));
    record.type = older.type;
    std::memcpy(record.carried107, older.carried107, sizeof record.carried107);
    std::memcpy(record.samples, older.samples, sizeof record.samples);
    return record;
}

}  // namespace

void _SingleStat::clear() { kqZeroRecord(*this); }

QList<_SingleStatDay> _dailyStats_data::singleStats(const int& index) const { return lists[qBound(0, index, listCount - 1)]; }

bool _dailyStats_data::loadFromFile(const QString& path, bool failIfNoFile) {
    errorText.clear();
    date = _kqTime();
    for (QList<_SingleStatDay>& list : lists) list.clear();

    if (!kqFileExists(path, nullptr, nullptr)) {
        if (!failIfNoFile) return true;
        errorText = "File '" + path + "' not found";
        return false;
    }
    // The name is the day; both separators end a folder name.
    date.fromYYMMDD(kqGetFileNameBase(kqNativePath(path), u'/'));

    const QString failure = "Unable to load stat file '" + path + "': ";
    _KQ_DataBuffer buffer;
    if (!buffer.loadFromFile(path)) {
        errorText = failure + buffer.errorText().toQString();
        return false;
    }
    switch (buffer.typeID) {
    case 0: errorText = failure + "Wrong/Old Header"; return false;
    case typeID:
    case olderTypeID: return readRecords(path, buffer.typeID, buffer.data(), buffer.dataSize);
    case oldTypeID: errorText = failure + "Old version"; return false;
    default: errorText = failure + "Wrong Magic ID/Version"; return false;
    }
}

bool _dailyStats_data::readRecords(const QString& path, quint32 fileType, const char* data, int size) {
    if (size % recordSize != 0) {
        errorText = "Unable to load stat file '" + path + ": file size " + QString::number(size) +
                    " does not match data size " + QString::number(recordSize);
        return false;
    }
    for (int offset = 0; offset < size; offset += recordSize) {
        _SingleStatDay record;
        if (fileType == olderTypeID)
            record = fromOlderLayout(kqFieldAt<OlderStatDay>(data, offset));
        else
            kqCopyRecordFromBytes(record, data + offset, recordSize);
        // A type past the three lists belongs to none of them.
        if (record.type >= listCount) continue;
        record.name.clampLength();
        lists[record.type].append(record);
    }
    return true;
}
