#pragma once
// Frame statistics of one job: a file of fixed-size records without header, one per
// rendered frame, with the client, the render time and the load of up to five render
// threads. Files of the older 100-byte records are read and converted.

#include "kqString.h"

#include <QFile>
#include <QString>
#include <QtGlobal>
#include <cstddef>
#include <memory>

#pragma pack(push, 4)

// One render thread of a frame.
struct _frameStatPart {
    quint16 jobMemoryMB;
    quint8 jobCPU;     // 0..255 for 0..100 %
    quint8 nonJobCPU;  // 0..255 for 0..100 %
    quint8 renderThreads;
    quint8 reserved[5];
};

struct _frameStat {
    static constexpr int partCount = 5;

    quint32 logFileStart;  // start of the frame's log, local-time seconds since 1970
    qint32 logFileStartFrame;
    quint16 renderTime5Sec;  // render time in units of 5 seconds
    quint16 frameNrJob;
    _kqString8_allSize<47> client;
    quint16 carried62;
    quint8 carried64;
    quint8 carried65;
    quint8 averageValue;
    quint8 carried67;
    _frameStatPart parts[partCount];
    quint8 padding[2];

    // The part entry, index clamped to 0..4.
    _frameStatPart part(const int& index) const;
};

#pragma pack(pop)

static_assert(sizeof(_frameStatPart) == 10 && offsetof(_frameStatPart, jobCPU) == 2 &&
              offsetof(_frameStatPart, nonJobCPU) == 3 && offsetof(_frameStatPart, renderThreads) == 4 &&
              offsetof(_frameStatPart, reserved) == 5);
static_assert(sizeof(_frameStat) == 120);
static_assert(offsetof(_frameStat, logFileStartFrame) == 4 && offsetof(_frameStat, renderTime5Sec) == 8 &&
              offsetof(_frameStat, frameNrJob) == 10 && offsetof(_frameStat, client) == 12 &&
              offsetof(_frameStat, carried62) == 62 && offsetof(_frameStat, carried64) == 64 &&
              offsetof(_frameStat, averageValue) == 66 && offsetof(_frameStat, parts) == 68 &&
              offsetof(_frameStat, padding) == 118);

// The frame statistics of one job as read from its file.
class _frameStatJob {
public:
    // Reads the file. False with errorText when it is missing or empty, when its size
    // fits neither record size, when it cannot be read whole or memory runs out; then
    // no records are held.
    bool loadFromFile(const QString& path);

    // A copy of the record: a negative index gives the first, an index at or past the
    // end the last; a zeroed record when there are none.
    _frameStat frame(const int& index) const;

    // Frees the records: count 0, valid false.
    void freeData();

    int count = 0;
    bool valid = false;  // the last read succeeded
    QString errorText;

private:
    bool readRecords(const QString& path, qint64 size);
    // Reads count older records and converts them into data.
    bool readOldRecords(QFile& file, const QString& path);

    std::unique_ptr<_frameStat[]> data;
};
