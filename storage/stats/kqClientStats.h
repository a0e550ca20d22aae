#pragma once
// A render client's statistics file: the last 180 days, each with 2,880 samples (one
// every 30 seconds) of CPU, memory and up to eight job threads, and 24 hourly summaries
// of the job threads. The file is a kqZP record container holding the whole
// 39,607,712-byte image, read in one piece straight into place.

#include "kqString.h"

#include <QString>
#include <QtGlobal>
#include <cstddef>
#include <memory>

#pragma pack(push, 4)

struct _ClientStatsDayDataJobthread {
    qint8 status;      // negative (-1): the slot is free
    quint8 cpuRender;  // 0..255 for 0..100 %
    quint16 memRender10MB;
    quint32 jobIDShort;

    // The short text form of the job ID.
    QString jobIDShortStr() const;
};

// One sample of 30 seconds.
struct _ClientStatsDayData {
    static constexpr int jobThreadCount = 8;

    quint8 userLoggedIn;
    quint8 cpuTotal;  // 0..255 for 0..100 %
    quint8 carried2[6];
    qint16 memTotal10MB;
    quint8 carried10[2];
    _ClientStatsDayDataJobthread jobThreads[jobThreadCount];

    // A copy of the entry, index clamped to 0..7.
    _ClientStatsDayDataJobthread jobThread(const int& index) const;
    // The entries in use: the position of the first free one, 8 when none is free.
    int jobThreadsInUse() const;
};

struct _ClientStatsDayDataHourlyJobThread {
    quint16 framesDone;
    quint8 jobCrashed;
    quint8 jobAborted;
    qint8 jobSuccessful;  // negative (-1): the slot is free
    quint8 carried5;
};

struct _ClientStatsDayDataHourly {
    static constexpr int jobThreadCount = 8;

    _ClientStatsDayDataHourlyJobThread jobThreads[jobThreadCount];

    // A copy of the entry, index clamped to 0..7.
    _ClientStatsDayDataHourlyJobThread jobThread(const int& index) const;
    // The entries in use: the position of the first free one, 8 when none is free.
    int jobThreadsInUse() const;
};

struct _ClientStatsDay {
    static constexpr int sampleCount = 2880;
    static constexpr int hourCount = 24;

    quint8 daySet;  // the day holds data
    quint8 carried1[3];
    qint32 day;
    _ClientStatsDayData samples[sampleCount];
    _ClientStatsDayDataHourly hourly[hourCount];

    // Every byte zero, then every job-thread slot of the samples and hours marked free.
    void clear();

    // Copies, index clamped to 0..2879 and 0..23.
    _ClientStatsDayData data(const int& index) const;
    _ClientStatsDayDataHourly dataHourly(const int& index) const;
};

// The file image with the loader's error text in place of the file's bytes there.
// About 38 MB: made only by create().
struct _kqClientStats_data {
    static constexpr int dayCount = 180;
    static constexpr quint32 structureID = 0xA103;
    static constexpr quint32 olderStructureID = 0xA102;  // accepted as it is

    quint32 StructureID;
    _ClientStatsDay days[dayCount];
    _kqString<250> errorText;
    quint8 padding[2];

    // A zeroed image with an empty error text.
    static std::unique_ptr<_kqClientStats_data> create();

    // Every day cleared, StructureID 0xA103.
    void clear();

    // The day, index clamped to 0..179.
    const _ClientStatsDay& day(const int& index) const;

    // Reads the whole image. An empty path or a missing file fails with the image as it
    // was; a file that is not a whole image of a known version fails with the image
    // cleared. The error text is cut at 250 characters.
    bool loadFromFile(const QString& path);

private:
    _kqClientStats_data() = default;
};

#pragma pack(pop)

static_assert(sizeof(_ClientStatsDayDataJobthread) == 8 && offsetof(_ClientStatsDayDataJobthread, cpuRender) == 1 &&
              offsetof(_ClientStatsDayDataJobthread, memRender10MB) == 2 &&
              offsetof(_ClientStatsDayDataJobthread, jobIDShort) == 4);
static_assert(sizeof(_ClientStatsDayData) == 76 && offsetof(_ClientStatsDayData, cpuTotal) == 1 &&
              offsetof(_ClientStatsDayData, memTotal10MB) == 8 && offsetof(_ClientStatsDayData, jobThreads) == 12);
static_assert(sizeof(_ClientStatsDayDataHourlyJobThread) == 6 &&
              offsetof(_ClientStatsDayDataHourlyJobThread, jobCrashed) == 2 &&
              offsetof(_ClientStatsDayDataHourlyJobThread, jobAborted) == 3 &&
              offsetof(_ClientStatsDayDataHourlyJobThread, jobSuccessful) == 4);
static_assert(sizeof(_ClientStatsDayDataHourly) == 48);
static_assert(sizeof(_ClientStatsDay) == 220040 && offsetof(_ClientStatsDay, day) == 4 &&
              offsetof(_ClientStatsDay, samples) == 8 && offsetof(_ClientStatsDay, hourly) == 218888);
static_assert(sizeof(_kqClientStats_data) == 39607712 && offsetof(_kqClientStats_data, days) == 4 &&
              offsetof(_kqClientStats_data, errorText) == 39607204 && offsetof(_kqClientStats_data, padding) == 39607710);
