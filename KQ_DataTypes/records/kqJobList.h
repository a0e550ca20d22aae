#pragma once
// The job list as the farm server exchanges it: one short entry per job, the request
// that asks for the list, and the first block of the answer.

#include "kqString.h"
#include "kqTime.h"

#include <QString>
#include <QtGlobal>
#include <cstddef>
#include <memory>

namespace kqJ {

#pragma pack(push, 4)

// One job of the job list.
struct _JobMinInfo {
    // Bits of statusFlags.
    enum StatusFlag : quint8 { isIdle = 1, isRendering = 2, isDisabled = 4, isWaitFor = 8, isFinished = 16 };

    quint64 ID;
    _kqTime carriedTime;
    qint32 queueIDAtServer;
    quint8 statusFlags;
    quint8 carried21;
    _kqString<25> userName;
    _kqString<50> companyProjectName;
    _kqString<25> rendererName;
    _kqString<25> carriedText;

    _JobMinInfo();
    void clampLengths();

    // The short text of the job ID.
    QString IDstr() const;
};

#pragma pack(pop)

static_assert(sizeof(_JobMinInfo) == 296);
static_assert(offsetof(_JobMinInfo, carriedTime) == 8);
static_assert(offsetof(_JobMinInfo, queueIDAtServer) == 16);
static_assert(offsetof(_JobMinInfo, statusFlags) == 20);
static_assert(offsetof(_JobMinInfo, carried21) == 21);
static_assert(offsetof(_JobMinInfo, userName) == 22);
static_assert(offsetof(_JobMinInfo, companyProjectName) == 78);
static_assert(offsetof(_JobMinInfo, rendererName) == 184);
static_assert(offsetof(_JobMinInfo, carriedText) == 240);

}  // namespace kqJ

#pragma pack(push, 4)

// Asks the server for the job list.
struct _JobListRequest {
    static constexpr quint16 versionWord = 0xC605;
    // What the answer carries per changed job.
    enum DataClass : quint8 { dcBasics = 1, dcSend = 3 };

    _kqTime lastUpdate;  // time of the list the client already holds
    quint16 version;
    _kqString<75> contains;  // text filter
    _kqString<50> project;
    _kqString<25> user;
    _kqString<25> renderApp;
    _kqString<15> carriedText384;
    _kqString<25> carriedText420;
    quint8 carried476;
    quint8 filter;  // status flags; 255: all
    quint8 dataClass;
    quint8 padding479;
    quint64 jobID;

    _JobListRequest();
};

// The first block of a job-list answer. 15 MB: made on the heap only.
struct _JobListAnswer {
    static constexpr quint16 versionWord = 0xC706;
    static constexpr int entryCapacity = 52000;

    quint16 version;
    quint8 padding2[2];
    _kqTime serverTime;
    qint16 count;  // entries that follow
    quint8 padding14[2];
    kqJ::_JobMinInfo entries[entryCapacity];
    qint16 jobCount;  // job records that follow this block
    quint8 dataClass;  // of those records: 0 min-info only, 1 basics, 2 no client data, 3 send records
    quint8 padding15392019;

    // Zeroed, with the version word.
    static std::unique_ptr<_JobListAnswer> create();

    // For an answer inflated from the wire: false with the reason when its version is
    // another or its count is negative; otherwise the texts of the counted
    // entries are clamped to their capacities.
    bool acceptFromWire(QString& error);
    // The same checks for a reader that takes the block piece by piece: the version
    // word and the count as the block's head holds them.
    static bool acceptHead(quint16 version, int count, QString& error);

    _JobListAnswer(const _JobListAnswer&) = delete;
    _JobListAnswer& operator=(const _JobListAnswer&) = default;

private:
    _JobListAnswer();
};

#pragma pack(pop)

static_assert(sizeof(_JobListRequest) == 488);
static_assert(offsetof(_JobListRequest, version) == 8);
static_assert(offsetof(_JobListRequest, contains) == 10);
static_assert(offsetof(_JobListRequest, project) == 166);
static_assert(offsetof(_JobListRequest, user) == 272);
static_assert(offsetof(_JobListRequest, renderApp) == 328);
static_assert(offsetof(_JobListRequest, carriedText384) == 384);
static_assert(offsetof(_JobListRequest, carriedText420) == 420);
static_assert(offsetof(_JobListRequest, carried476) == 476);
static_assert(offsetof(_JobListRequest, filter) == 477);
static_assert(offsetof(_JobListRequest, dataClass) == 478);
static_assert(offsetof(_JobListRequest, jobID) == 480);

static_assert(sizeof(_JobListAnswer) == 15392020);
static_assert(offsetof(_JobListAnswer, serverTime) == 4);
static_assert(offsetof(_JobListAnswer, count) == 12);
static_assert(offsetof(_JobListAnswer, entries) == 16);
static_assert(offsetof(_JobListAnswer, jobCount) == 15392016);
static_assert(offsetof(_JobListAnswer, dataClass) == 15392018);
