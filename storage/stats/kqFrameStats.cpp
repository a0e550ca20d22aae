#include "kqFrameStats.h"

#include "kqFileHelpers.h"
#include "kqPath.h"
#include "kqRecord.h"
#include "kqTime.h"

#include <QFile>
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

_frameStat converted(const OldFrameStat& old) {
    _frameStat record;
    kqZeroRecord(record);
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

// Reads exactly `size` bytes of the file into `into`; false with the error text otherwise.
bool readWholeFile(const QString& path, qint64 size, char* into, QString& errorText) {
    QFile file(kqNativePath(path));
    if (!file.open(QIODevice::ReadOnly)) {
        errorText = "Unable to read '" + path + "': " + file.errorString();
        return false;
    }
    const qint64 read = file.read(into, size);
    if (read != size) {
        errorText = "Unable to read '" + path + QStringLiteral("': Filesize %1, data read: %2").arg(size).arg(qMax<qint64>(read, 0));
        return false;
    }
    return true;
}

// A zero-filled block of n records, null when n is too large or memory runs out.
template <class Record>
std::unique_ptr<Record[]> zeroedRecords(qint64 n) {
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
    if (!current && size % oldRecordSize != 0) {
        errorText = "Unable to read '" + path +
                    QStringLiteral("': Filesize %1 does not align to data size %2").arg(size).arg(recordSize);
        return false;
    }
    const qint64 records = size / (current ? recordSize : oldRecordSize);
    data = zeroedRecords<_frameStat>(records);
    if (!data) {
        errorText = memoryError(path, "");
        return false;
    }
    count = int(records);
    if (!current) return readOldRecords(path, size);
    if (!readWholeFile(path, size, reinterpret_cast<char*>(data.get()), errorText)) return false;
    for (int i = 0; i < count; ++i) data[i].client.clampLength();
    return true;
}

bool _frameStatJob::readOldRecords(const QString& path, qint64 size) {
    const std::unique_ptr<OldFrameStat[]> old = zeroedRecords<OldFrameStat>(count);
    if (!old) {
        errorText = memoryError(path, " (2)");
        return false;
    }
    if (!readWholeFile(path, size, reinterpret_cast<char*>(old.get()), errorText)) return false;
    for (int i = 0; i < count; ++i) {
        old[i].client.clampLength();
        data[i] = converted(old[i]);
    }
    return true;
}
