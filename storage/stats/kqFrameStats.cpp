/*
 * Loads one job's frame statistics file into a single zero-filled heap block of _frameStat
 * records. loadFromFile frees the previous records and refuses a missing or empty file.
 * readRecords then chooses the layout by size: a multiple of 120 bytes is read as current records
 * in one read, and otherwise a multiple of 100 bytes is read as older records in chunks of 4096,
 * converted one by one. After any failure errorText is set, and freeData() leaves count at 0 and
 * valid false; frame() clamps its index and returns a copy.
 */
#include "kqFrameStats.h"

#include "kqDataBuffer.h"
#include "kqFileHelpers.h"
#include "kqRegularFile.h"
#include "kqStringQt.h"
#include "kqPath.h"
#include "kqRecord.h"
#include "kqTime.h"

#include <QFile>
#include <cerrno>
#include <climits>
#include <new>

namespace {

#pragma pack(push, 4)
// The older record: the same head, logFileStart in UTC, and 6-byte part entries.
struct OldFramePart {
    quint16 jobMemoryMB;
    quint8 jobCPU;
    quint8 nonJobCPU;
    quint8 renderThreads;
    quint8 dropped;
};

struct OldFrameStat {
    quint32 logFileStart;
    qint32 logFileStartFrame;
    quint16 renderTime5Sec;
    quint16 frameNrJob;
    _kqString8_allSize<47> client;
    quint16 carried62;
    quint8 carried64;
    quint8 notConverted65;
    quint8 averageValue;
    quint8 notConverted67;
    OldFramePart parts[_frameStat::partCount];
    quint8 ignored[2];
};
#pragma pack(pop)
static_assert(sizeof(OldFramePart) == 6 && sizeof(OldFrameStat) == 100 && offsetof(OldFrameStat, client) == 12 &&
              offsetof(OldFrameStat, averageValue) == 66 && offsetof(OldFrameStat, parts) == 68 &&
              offsetof(OldFrameStat, ignored) == 98);

constexpr qint64 recordSize = sizeof(_frameStat);
constexpr qint64 oldRecordSize = sizeof(OldFrameStat);

// The fields are copied one by one: notConverted65, notConverted67 and each part's dropped byte
// are not carried over and stay zero, as do the parts' reserved bytes and the padding.
_frameStat converted(const OldFrameStat& old) {
    _frameStat record;
    kqZeroRecord(record);
    // Adding the start offset of _kqTime turns the older UTC value into the local-time seconds a
    // current record holds; the sum is unsigned, so a negative offset subtracts by wrapping.
    record.logFileStart = old.logFileStart + quint32(_kqTime::getTime_Start_OffSet());
    record.logFileStartFrame = old.logFileStartFrame;
    record.renderTime5Sec = old.renderTime5Sec;
    record.frameNrJob = old.frameNrJob;
    record.client = old.client;
    record.carried62 = old.carried62;
    record.carried64 = old.carried64;
    record.averageValue = old.averageValue;
    for (int i = 0; i < _frameStat::partCount; ++i) {
        record.parts[i].jobMemoryMB = old.parts[i].jobMemoryMB;
        record.parts[i].jobCPU = old.parts[i].jobCPU;
        record.parts[i].nonJobCPU = old.parts[i].nonJobCPU;
        record.parts[i].renderThreads = old.parts[i].renderThreads;
    }
    return record;
}

// A frame statistics file is held in memory whole; one larger than a data buffer may
// grow is no job's statistics.
constexpr qint64 maxFileBytes = _KQ_DataBuffer::capacityLimit;
constexpr qint64 oldRecordsPerChunk = 4096;

// Reads exactly `size` bytes of the open file into `into`; false with the error text
// otherwise. `before`: bytes of the file read before this call, for the message.
bool readExactly(QFile& file, const QString& path, qint64 size, char* into, qint64 before, QString& errorText) {
    const qint64 read = file.read(into, size);
    // QFile::read gives -1 on an error, so qMax keeps the reported count at the bytes read before
    // this call, for example 409600 after 4096 older records.
    if (read == size) return true;
    errorText = "Unable to read '" + path +
                QStringLiteral("': Filesize %1, data read: %2").arg(file.size()).arg(before + qMax<qint64>(read, 0));
    return false;
}

// A zero-filled block of n records, null when n is too large or memory runs out.
template <class Record>
std::unique_ptr<Record[]> zeroedRecords(qint64 n) {
    // count is an int, so more than INT_MAX records are refused; nothrow turns a failed allocation
    // into a null pointer, and the trailing () zero-fills every record.
    if (n > INT_MAX) return nullptr;
    return std::unique_ptr<Record[]>(new (std::nothrow) Record[size_t(n)]());
}

QString memoryError(const QString& path, const char* step) {
    return "Couldn't allocate Memory for " + path + step + ". _frameStatJob::loadFromFile";
}

}  // namespace

_frameStatPart _frameStat::part(const int& index) const { return parts[qBound(0, index, partCount - 1)]; }

bool _frameStatJob::loadFromFile(const QString& path) {
    errorText.clear();
    freeData();
    qint64 size = 0;
    if (!kqFileExists(path, nullptr, &size)) {
        errorText = "File " + path + " doesn't exist. _frameStatJob::loadFromFile";
        return false;
    }
    // Without this check an empty file would pass the size checks below as zero records.
    if (size == 0) {
        errorText = "File " + path + " is empty. _frameStatJob::loadFromFile";
        return false;
    }
    valid = readRecords(path, size);
    if (!valid) freeData();
    return valid;
}

_frameStat _frameStatJob::frame(const int& index) const {
    if (count <= 0) {
        _frameStat empty;
        kqZeroRecord(empty);
        return empty;
    }
    return data[qBound(0, index, count - 1)];
}

void _frameStatJob::freeData() {
    data.reset();
    count = 0;
    valid = false;
}

bool _frameStatJob::readRecords(const QString& path, qint64 size) {
    // A size that fits both record sizes is read as current records.
    const bool current = size % recordSize == 0;
    // For example, 600 bytes are 5 current records, 500 bytes are 5 older ones, and 550 bytes fit
    // neither and are refused.
    if (!current && size % oldRecordSize != 0) {
        errorText = "Unable to read '" + path +
                    QStringLiteral("': Filesize %1 does not align to data size %2").arg(size).arg(recordSize);
        return false;
    }
    if (size > maxFileBytes) {
        errorText = "Unable to read '" + path + QStringLiteral("': Filesize %1 is larger than %2").arg(size).arg(maxFileBytes);
        return false;
    }
    const qint64 records = size / (current ? recordSize : oldRecordSize);
    data = zeroedRecords<_frameStat>(records);
    if (!data) {
        errorText = memoryError(path, "");
        return false;
    }
    // count is set before the file is opened because readOldRecords takes its record count from
    // it; on a later failure loadFromFile frees the block.
    count = int(records);
    QFile file;
    if (!kqOpenRegularFileForRead(kqNativeFileName(path), file)) {
        errorText = "Unable to read '" + path + "': " + qt_error_string(errno);
        return false;
    }
    if (!current) return readOldRecords(file, path);
    // Current records are read straight into the block, relying on the layout the static asserts
    // fix; each client name taken from the file then goes through clampLength.
    if (!readExactly(file, path, size, reinterpret_cast<char*>(data.get()), 0, errorText)) return false;
    for (int i = 0; i < count; ++i) data[i].client.clampLength();
    return true;
}

// Older records are read and converted a chunk at a time.
bool _frameStatJob::readOldRecords(QFile& file, const QString& path) {
    // The chunk buffer holds at most 4096 older records, so 10,000 records are read as chunks of
    // 4096, 4096 and 1808.
    const std::unique_ptr<OldFrameStat[]> old = zeroedRecords<OldFrameStat>(qMin<qint64>(count, oldRecordsPerChunk));
    if (!old) {
        errorText = memoryError(path, " (2)");
        return false;
    }
    for (int first = 0; first < count; first += int(oldRecordsPerChunk)) {
        const int inChunk = int(qMin<qint64>(count - first, oldRecordsPerChunk));
        // first * 100 is the number of bytes already read, so a failure message reports the
        // position reached.
        if (!readExactly(file, path, inChunk * oldRecordSize, reinterpret_cast<char*>(old.get()), first * oldRecordSize,
                         errorText))
            return false;
        for (int i = 0; i < inChunk; ++i) {
            old[i].client.clampLength();
            data[first + i] = converted(old[i]);
        }
    }
    return true;
}
