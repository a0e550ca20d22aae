#include "kqDailyStats.h"

#include "kqContainer.h"
#include "kqDataBuffer.h"
#include "kqDataError.h"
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

    // Two passes: the first checks the whole stream and counts the records of each list,
    // the second fills lists made to measure, so memory holds each record once and
    // never the file's content besides.
    std::array<qsizetype, listCount> counts{};
    if (!readRecords(path, false, counts)) return false;
    for (int i = 0; i < listCount; ++i) lists[i].reserve(counts[i]);
    if (readRecords(path, true, counts)) return true;
    for (QList<_SingleStatDay>& list : lists) list.clear();
    return false;
}

bool _dailyStats_data::readRecords(const QString& path, bool fill, std::array<qsizetype, listCount>& counts) {
    const QString failure = "Unable to load stat file '" + path + "': ";
    kqContainerReader reader;
    const auto unreadable = [&](int code) {
        errorText = failure + dataErrorText(code, reader.fault()).toQString();
        return false;
    };
    _KQ_DataBufferHeader header;
    if (const int code = reader.open(path, header)) return unreadable(code);
    switch (header.typeID) {
    case 0: errorText = failure + "Wrong/Old Header"; return false;
    case typeID:
    case olderTypeID: break;
    case oldTypeID: errorText = failure + "Old version"; return false;
    default: errorText = failure + "Wrong Magic ID/Version"; return false;
    }
    for (;;) {
        char bytes[recordSize];
        int got = 0;
        for (int n; got < recordSize && (n = reader.readSome(bytes + got, unsigned(recordSize - got))) != 0; got += n)
            if (n < 0) return unreadable(reader.error());
        if (got == 0) break;
        if (got < recordSize) {
            if (const int code = reader.finish()) return unreadable(code);
            errorText = failure + "data size " + QString::number(reader.consumed()) +
                        " is not a multiple of the record size " + QString::number(recordSize);
            return false;
        }
        // Both layouts keep the type at one place; a type past the three lists belongs to none.
        const quint8 type = quint8(bytes[offsetof(_SingleStatDay, type)]);
        if (type >= listCount) continue;
        if (!fill) {
            ++counts[type];
            continue;
        }
        _SingleStatDay record;
        if (header.typeID == olderTypeID)
            record = fromOlderLayout(kqFieldAt<OlderStatDay>(bytes, 0));
        else
            kqCopyRecordFromBytes(record, bytes, recordSize);
        record.name.clampLength();
        lists[record.type].append(record);
    }
    return true;
}
