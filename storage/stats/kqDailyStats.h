#pragma once
// The daily statistics file of one day (named YYMMDD): per user, project and render
// application active that day a record of 96 quarter-hour samples of job and frame
// counters. A kqZP buffer container (type 0xA203, the older 0xA202 converted) of
// records back to back; read only.

#include "kqString.h"
#include "kqTime.h"

#include <QList>
#include <QString>
#include <QtGlobal>
#include <array>
#include <cstddef>

#pragma pack(push, 4)

// One quarter of an hour.
struct _SingleStat {
    quint16 jobsWaiting;
    quint16 jobsDisabled;
    quint16 jobsIdle;
    quint16 jobsRendering;
    quint16 jobsDone;
    quint8 carried10[2];
    quint32 avMemUsageMB;
    quint32 maxMemUsageMB;
    quint32 avFrameTime;
    quint8 carried24[4];
    float avPSUsage;
    float maxPSUsage;
    quint32 framesRendered;
    quint32 framesLeft;
    quint16 timesSended;
    quint16 timesFinished;
    float PSneeded;
    float renderLicNeeded;
    quint8 carried56[20];

    // All 76 bytes zero.
    void clear();
};

// The day of one user (type 0), project (1) or render application (2).
struct _SingleStatDay {
    static constexpr int sampleCount = 96;

    _kqString<50> name;
    quint8 type;
    quint8 carried107[5];
    _SingleStat samples[sampleCount];
};

#pragma pack(pop)

static_assert(sizeof(_SingleStat) == 76);
static_assert(offsetof(_SingleStat, jobsDisabled) == 2 && offsetof(_SingleStat, jobsIdle) == 4 &&
              offsetof(_SingleStat, jobsRendering) == 6 && offsetof(_SingleStat, jobsDone) == 8 &&
              offsetof(_SingleStat, avMemUsageMB) == 12 && offsetof(_SingleStat, maxMemUsageMB) == 16 &&
              offsetof(_SingleStat, avFrameTime) == 20 && offsetof(_SingleStat, avPSUsage) == 28 &&
              offsetof(_SingleStat, maxPSUsage) == 32 && offsetof(_SingleStat, framesRendered) == 36 &&
              offsetof(_SingleStat, framesLeft) == 40 && offsetof(_SingleStat, timesSended) == 44 &&
              offsetof(_SingleStat, timesFinished) == 46 && offsetof(_SingleStat, PSneeded) == 48 &&
              offsetof(_SingleStat, renderLicNeeded) == 52 && offsetof(_SingleStat, carried56) == 56);
static_assert(sizeof(_SingleStatDay) == 7408);
static_assert(offsetof(_SingleStatDay, type) == 106 && offsetof(_SingleStatDay, samples) == 112);

class _dailyStats_data {
public:
    static constexpr int listCount = 3;
    static constexpr quint32 typeID = 0xA203;
    static constexpr quint32 olderTypeID = 0xA202;  // read and converted
    static constexpr quint32 oldTypeID = 0xA201;    // refused as too old

    // Reads the file into the three lists, each record into the list its type names;
    // records of any other type are skipped. The date comes from the file name. A
    // missing file is a failure only with failIfNoFile. After a failure the lists are empty.
    bool loadFromFile(const QString& path, bool failIfNoFile);

    // A copy (shared) of the list, index clamped to 0..2.
    QList<_SingleStatDay> singleStats(const int& index) const;

    QString errorText;
    _kqTime date;  // local midnight of the file's day; 0 when its name is not YYMMDD

private:
    // One pass over the file: with fill false it only counts each list's records into
    // counts; with fill true it appends them to the lists.
    bool readRecords(const QString& path, bool fill, std::array<qsizetype, listCount>& counts);

    std::array<QList<_SingleStatDay>, listCount> lists;
};
