#pragma once
// The farm server's long-term statistics (server_stats.db) from scripts: StatsSaveDataLS
// loads the file and hands out its day, month and year entries; StatsSaveData is the same
// block without a loader; StatsType shows one entry, a copy taken at the call.

#include "recordCopy.h"

#include "kqServerStats.h"

namespace kqjs {

struct StatsSaveData : RecordCopy<_kqsStatsSaveData> {
    static constexpr ClassId classId = ClassId::statsSaveData;
    static constexpr napi_type_tag tag = {0xa71e'e348'6768'c7a4ULL, 0xd6d9'42d2'e586'401eULL};
    static void Init(Napi::Env env);
};

struct StatsSaveDataLS : RecordCopy<_kqsStatsSaveDataLS> {
    static constexpr ClassId classId = ClassId::statsSaveDataLS;
    static constexpr napi_type_tag tag = {0xe5e9'2667'a60e'3d57ULL, 0xec1b'eab6'f444'9df5ULL};
    static void Init(Napi::Env env);
};

struct StatsType : RecordCopy<_kqsStatsType> {
    static constexpr ClassId classId = ClassId::statsType;
    static constexpr napi_type_tag tag = {0x4da3'ba20'099c'2fd4ULL, 0xa953'e834'70a3'c0adULL};
    static void Init(Napi::Env env);
};

}  // namespace kqjs
