#pragma once
// The farm server's long-term statistics, its file server_stats.db: 960 samples each of
// days, months and years. The file is the CRC-32 of the block followed by the block,
// not compressed; read only. Entries written by older servers are repaired on loading.

#include <QString>
#include <QtGlobal>
#include <cstddef>

#pragma pack(push, 4)

// One sample of the farm's state.
struct _kqsStatsType {
    static constexpr int averageCount = 3;

    quint8 slot_used;  // the entry holds data
    quint8 carried1[3];
    float clients_needed;
    float framesPer90s;
    float averages[averageCount];  // filled from oldCounters by the repair
    quint16 clients_free;
    quint16 client_rendering;
    quint16 clients_disabled;
    quint16 cpuProcess;
    quint16 cpuMachine;
    quint16 serverTemperature;
    quint16 avclientTemperature;
    quint8 carried38[6];
    quint32 jobs_unfinished;
    quint32 jobs_rendering;
    quint32 jobs_total;
    quint32 memUsageMachine;
    quint32 memUsageProcess;
    quint32 tCPMemUsageSocket;
    quint32 tCPMemUsageData;
    quint32 jobBufferMemUsageJobs;
    quint32 tCPMemUsageDataCompressed;
    quint32 av_frame_time;
    quint32 frames_to_do;
    quint32 oldCounters[averageCount];  // the averages as integers, as older servers stored them
};

// The block as it stands in the file behind the CRC. About 288 KB: keep it on the heap.
struct _kqsStatsSaveData {
    static constexpr int entryCount = 960;

    _kqsStatsType days[entryCount];
    _kqsStatsType months[entryCount];
    _kqsStatsType years[entryCount];
    qint64 lastSaveDay;  // scripts read the low 32 bits
    qint64 lastSaveMonth;
    qint64 lastSaveYear;
    quint8 carried288024[24];
    quint8 loadMark;  // set to 0 by every load
    quint8 carried288049[3];

    // All zero.
    _kqsStatsSaveData();

    // Copies of the entries, index clamped to 0..959.
    _kqsStatsType day(const int& index) const;
    _kqsStatsType month(const int& index) const;
    _kqsStatsType year(const int& index) const;
};

#pragma pack(pop)

static_assert(sizeof(_kqsStatsType) == 100);
static_assert(offsetof(_kqsStatsType, clients_needed) == 4 && offsetof(_kqsStatsType, framesPer90s) == 8 &&
              offsetof(_kqsStatsType, averages) == 12 && offsetof(_kqsStatsType, clients_free) == 24 &&
              offsetof(_kqsStatsType, client_rendering) == 26 && offsetof(_kqsStatsType, clients_disabled) == 28 &&
              offsetof(_kqsStatsType, cpuProcess) == 30 && offsetof(_kqsStatsType, cpuMachine) == 32 &&
              offsetof(_kqsStatsType, serverTemperature) == 34 && offsetof(_kqsStatsType, avclientTemperature) == 36 &&
              offsetof(_kqsStatsType, jobs_unfinished) == 44 && offsetof(_kqsStatsType, jobs_rendering) == 48 &&
              offsetof(_kqsStatsType, jobs_total) == 52 && offsetof(_kqsStatsType, memUsageMachine) == 56 &&
              offsetof(_kqsStatsType, memUsageProcess) == 60 && offsetof(_kqsStatsType, tCPMemUsageSocket) == 64 &&
              offsetof(_kqsStatsType, tCPMemUsageData) == 68 && offsetof(_kqsStatsType, jobBufferMemUsageJobs) == 72 &&
              offsetof(_kqsStatsType, tCPMemUsageDataCompressed) == 76 && offsetof(_kqsStatsType, av_frame_time) == 80 &&
              offsetof(_kqsStatsType, frames_to_do) == 84 && offsetof(_kqsStatsType, oldCounters) == 88);
static_assert(sizeof(_kqsStatsSaveData) == 288052);
static_assert(offsetof(_kqsStatsSaveData, months) == 96000 && offsetof(_kqsStatsSaveData, years) == 192000 &&
              offsetof(_kqsStatsSaveData, lastSaveDay) == 288000 && offsetof(_kqsStatsSaveData, lastSaveMonth) == 288008 &&
              offsetof(_kqsStatsSaveData, lastSaveYear) == 288016 && offsetof(_kqsStatsSaveData, loadMark) == 288048);

// The block with its loader.
struct _kqsStatsSaveDataLS : _kqsStatsSaveData {
    // The size of server_stats.db: the CRC-32 and the block.
    static constexpr qint64 fileSize = 4 + sizeof(_kqsStatsSaveData);

    // Reads and checks the file and repairs older entries. Fails for an empty path, a
    // missing file, a size other than 288,056 bytes and a failed read (the block keeps
    // what it held), and for a CRC mismatch (the block is zeroed).
    bool loadFromFile(const QString& path);

    QString errorText;
};
static_assert(_kqsStatsSaveDataLS::fileSize == 288056);
