#pragma once
// The two requests that change jobs on the server: a command for a list of jobs, and
// new settings for a list of jobs. Each holds at most 10,000 job IDs; both are built
// on the heap only (80 and 100 KB).

#include "kqJobSettings.h"

#include <QString>
#include <QtGlobal>
#include <cstddef>
#include <memory>
#include <span>

#pragma pack(push, 4)

struct _JobCommandSend {
    static constexpr quint16 versionWord = 0xCA01;
    static constexpr int jobCapacity = 10000;

    quint16 version;
    quint16 jobCount;  // IDs used
    quint16 carriedFFFF;
    quint8 padding6[2];
    quint64 jobIDs[jobCapacity];
    quint8 command;
    quint8 padding80009[3];
    quint64 parameter;
    quint8 carried80020[24];

    // Zeroed, with the version word and 0xFFFF at 4.
    static std::unique_ptr<_JobCommandSend> create();

    // The IDs in list order; false, and the record unchanged, for more than 10,000.
    bool setJobIDs(std::span<const quint64> ids, QString& error);

    _JobCommandSend(const _JobCommandSend&) = delete;
    _JobCommandSend& operator=(const _JobCommandSend&) = default;

private:
    _JobCommandSend();
};

struct _JobSettingSend {
    static constexpr quint16 versionWord = 0x0905;
    static constexpr int jobCapacity = 10000;

    quint16 version;
    quint16 carriedOne;
    quint16 jobCount;  // IDs used
    quint16 carriedFFFF;
    quint64 jobIDs[jobCapacity];
    kqJ::_JobSettings newValues;
    kqJ::_JobSettings changeFlags;  // a non-zero field marks the same field of newValues as changed

    // Zeroed, with the header words 0x0905, 1, 0, 0xFFFF.
    static std::unique_ptr<_JobSettingSend> create();

    // The IDs in list order; false, and the record unchanged, for more than 10,000.
    bool setJobIDs(std::span<const quint64> ids, QString& error);

    _JobSettingSend(const _JobSettingSend&) = delete;
    _JobSettingSend& operator=(const _JobSettingSend&) = default;

private:
    _JobSettingSend();
};

#pragma pack(pop)

static_assert(sizeof(_JobCommandSend) == 80044);
static_assert(offsetof(_JobCommandSend, jobCount) == 2);
static_assert(offsetof(_JobCommandSend, carriedFFFF) == 4);
static_assert(offsetof(_JobCommandSend, jobIDs) == 8);
static_assert(offsetof(_JobCommandSend, command) == 80008);
static_assert(offsetof(_JobCommandSend, parameter) == 80012);
static_assert(offsetof(_JobCommandSend, carried80020) == 80020);

static_assert(sizeof(_JobSettingSend) == 100032);
static_assert(offsetof(_JobSettingSend, carriedOne) == 2);
static_assert(offsetof(_JobSettingSend, jobCount) == 4);
static_assert(offsetof(_JobSettingSend, carriedFFFF) == 6);
static_assert(offsetof(_JobSettingSend, jobIDs) == 8);
static_assert(offsetof(_JobSettingSend, newValues) == 80008);
static_assert(offsetof(_JobSettingSend, changeFlags) == 90020);
