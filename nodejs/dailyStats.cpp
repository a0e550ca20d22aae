/*
 * Exposes the daily statistics model as three copy classes. A DailyStatsData owns the loaded
 * model. singleStats(id) returns an array of SingleStatDay copies of one list, and stats(idx) on a
 * day returns a SingleStat copy of one sample, so nothing a script holds follows a later load.
 * Both counts are fixed: the model's listCount and the day's sampleCount. After each load, the
 * bytes of all list records are reported for the DailyStatsData payload.
 */
#include "dailyStats.h"

#include "scriptValues.h"

#include <array>

namespace kqjs {
namespace {

using K = FieldKind;
using A = Accepts;

// ---- SingleStat

// The counters are stored unsigned; scripts read the 32-bit ones as signed.
constexpr std::array<PropertyRow, 16> sampleProperties = {{
    readOnlyField("avPSUsage", K::float32, offsetof(_SingleStat, avPSUsage)),
    readOnlyField("maxPSUsage", K::float32, offsetof(_SingleStat, maxPSUsage)),
    readOnlyField("PSneeded", K::float32, offsetof(_SingleStat, PSneeded)),
    readOnlyField("renderLicNeeded", K::float32, offsetof(_SingleStat, renderLicNeeded)),
    readOnlyField("jobsWaiting", K::uint16, offsetof(_SingleStat, jobsWaiting)),
    readOnlyField("jobsDisabled", K::uint16, offsetof(_SingleStat, jobsDisabled)),
    readOnlyField("jobsIdle", K::uint16, offsetof(_SingleStat, jobsIdle)),
    readOnlyField("jobsRendering", K::uint16, offsetof(_SingleStat, jobsRendering)),
    readOnlyField("jobsDone", K::uint16, offsetof(_SingleStat, jobsDone)),
    readOnlyField("timesSended", K::uint16, offsetof(_SingleStat, timesSended)),
    readOnlyField("timesFinished", K::uint16, offsetof(_SingleStat, timesFinished)),
    readOnlyField("avMemUsageMB", K::int32, offsetof(_SingleStat, avMemUsageMB)),
    readOnlyField("maxMemUsageMB", K::int32, offsetof(_SingleStat, maxMemUsageMB)),
    readOnlyField("avFrameTime", K::int32, offsetof(_SingleStat, avFrameTime)),
    readOnlyField("framesRendered", K::int32, offsetof(_SingleStat, framesRendered)),
    readOnlyField("framesLeft", K::int32, offsetof(_SingleStat, framesLeft)),
}};
static_assert(fieldsFit(sampleProperties, sizeof(_SingleStat)));

// Clears only this copy's sample. Returning nullptr gives the script undefined.
napi_value clear(const Napi::CallbackInfo& info) {
    payloadOf<SingleStat>(info).clear();
    return nullptr;
}

// ---- SingleStatDay

constexpr std::array<PropertyRow, 2> dayProperties = {{
    {"name", K::wideText, offsetof(_SingleStatDay, name), 50, A::string,
     "name expects String (Name of the user, project or render app)"},
    readOnlyField("type", K::uint8, offsetof(_SingleStatDay, type)),
}};
static_assert(fieldsFit(dayProperties, sizeof(_SingleStatDay)));

napi_value stats(const Napi::CallbackInfo& info) {
    const _SingleStatDay& day = payloadOf<SingleStatDay>(info);
    require(info, isInt32(info[0]), "stats expects Int32 (idx)");
    // Out-of-range indexes are clamped, not refused: -5 gives sample 0, and any index past the end
    // gives the last sample, sampleCount - 1.
    const int index = std::clamp(int32Of(info[0]), 0, _SingleStatDay::sampleCount - 1);
    return newCopy<SingleStat>(info.Env(), day.samples[index]);
}

napi_value statsCount(const Napi::CallbackInfo& info) {
    receiver<SingleStatDay>(info);
    return Napi::Number::New(info.Env(), _SingleStatDay::sampleCount);
}

// ---- DailyStatsData

napi_value singleStats(const Napi::CallbackInfo& info) {
    Napi::Env env = info.Env();
    const _dailyStats_data& model = payloadOf<DailyStatsData>(info);
    require(info, isInt32(info[0]), "singleStats expects Int32 (id)");
    // The id goes to the model unchecked. The list is taken once, and each record is copied into
    // its own SingleStatDay in list order, so an empty list gives an empty array.
    const QList<_SingleStatDay> list = model.singleStats(int32Of(info[0]));
    Napi::Array days = Napi::Array::New(env, size_t(list.size()));
    for (qsizetype i = 0; i < list.size(); ++i) days.Set(uint32_t(i), newCopy<SingleStatDay>(env, list[i]));
    return days;
}

napi_value singleStatsCount(const Napi::CallbackInfo& info) {
    // This is the constant listCount, not the number of lists that hold records.
    receiver<DailyStatsData>(info);
    return Napi::Number::New(info.Env(), _dailyStats_data::listCount);
}

// loadFromFile(filename[, failifnofile]): one argument means failifnofile true; with none
// or more than one the second must be a Boolean.
napi_value loadFromFile(const Napi::CallbackInfo& info) {
    _dailyStats_data& model = payloadOf<DailyStatsData>(info);
    // With exactly one argument, failIfNoFile keeps its default of true. Any other count,
    // including zero, needs a String and a Boolean, and arguments past the second are not read.
    bool failIfNoFile = true;
    if (info.Length() == 1) {
        require(info, info[0].IsString(), "loadFromFile expects String (filename, [failifnofile])");
    } else {
        require(info, info[0].IsString() && info[1].IsBoolean(),
                "loadFromFile expects String, Boolean (filename, [failifnofile])");
        failIfNoFile = info[1].As<Napi::Boolean>().Value();
    }
    const bool loaded = model.loadFromFile(decodedTextOf(info[0]), failIfNoFile);
    size_t records = 0;
    // The size is counted after the load, whether or not the load succeeded. Lists of 10, 5 and 2
    // records report 17 × sizeof(_SingleStatDay).
    for (int list = 0; list < _dailyStats_data::listCount; ++list) records += size_t(model.singleStats(list).size());
    reportPayloadBytes<DailyStatsData>(info, records * sizeof(_SingleStatDay));
    return Napi::Boolean::New(info.Env(), loaded);
}

napi_value getError(const Napi::CallbackInfo& info) {
    return scriptText(info.Env(), payloadOf<DailyStatsData>(info).errorText);
}

}  // namespace

// Only DailyStatsData is made by a DataFiles factory. SingleStat and SingleStatDay objects come
// only from stats and singleStats.
void SingleStat::Init(Napi::Env env) {
    defineCopyClass<SingleStat>(env, "SingleStat", {{"clear", callback<clear>}},
                                propertiesOf<SingleStat>(sampleProperties));
}

void SingleStatDay::Init(Napi::Env env) {
    defineCopyClass<SingleStatDay>(env, "SingleStatDay",
                                   {{"stats", callback<stats>}, {"statsCount", callback<statsCount>}},
                                   propertiesOf<SingleStatDay>(dayProperties));
}

void DailyStatsData::Init(Napi::Env env) {
    defineCopyClass<DailyStatsData>(env, "DailyStatsData",
                                    {{"singleStats", callback<singleStats>},
                                     {"singleStatsCount", callback<singleStatsCount>},
                                     {"loadFromFile", callback<loadFromFile>},
                                     {"getError", callback<getError>}});
}

}  // namespace kqjs
