#pragma once
// One day of the farm's daily statistics from scripts: DailyStatsData holds the file's
// model with its three lists (users, projects, render applications), SingleStatDay one
// record of a list, SingleStat one of its 96 quarter-hour samples. Records and samples
// are copies taken at the call.

#include "recordCopy.h"

#include "kqDailyStats.h"

namespace kqjs {

struct SingleStat : RecordCopy<_SingleStat> {
    static constexpr ClassId classId = ClassId::singleStat;
    static constexpr napi_type_tag tag = {0x4453'a63e'8252'799fULL, 0x2f4e'b779'81eb'9264ULL};
    static void Init(Napi::Env env);
};

struct SingleStatDay : RecordCopy<_SingleStatDay> {
    static constexpr ClassId classId = ClassId::singleStatDay;
    static constexpr napi_type_tag tag = {0x0201'07f2'cdba'49b4ULL, 0x8ce1'46bd'df48'5b3fULL};
    static void Init(Napi::Env env);
};

struct DailyStatsData : RecordCopy<_dailyStats_data> {
    static constexpr ClassId classId = ClassId::dailyStatsData;
    static constexpr napi_type_tag tag = {0x5a49'6281'49a6'4826ULL, 0xf73e'5dac'5e27'6e00ULL};
    static void Init(Napi::Env env);
};

}  // namespace kqjs
