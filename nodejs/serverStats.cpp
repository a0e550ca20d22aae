/*
 * Exposes the server's statistics records to scripts as three copy classes. StatsType shows one
 * entry's counters through a table of read-only fields. StatsSaveData shows a saved block, with
 * its last-save fields and its day, month and year lookups. StatsSaveDataLS offers the same
 * lookups on a block that can load itself from a file. Each lookup checks its Int32 index, picks
 * the entry through a member-function pointer and hands back a fresh StatsType copy of it. The
 * table of a class is registered by its Init.
 */
#include "serverStats.h"

#include "scriptValues.h"

#include "kqTime.h"

#include <array>

namespace kqjs {
namespace {

using K = FieldKind;
using Entry = _kqsStatsType;

// The counters are stored unsigned; scripts read the 32-bit ones as signed.
constexpr std::array<PropertyRow, 21> entryProperties = {{
    readOnlyField("slot_used", K::flagByte, offsetof(Entry, slot_used)),
    readOnlyField("clients_needed", K::float32, offsetof(Entry, clients_needed)),
    readOnlyField("framesPer90s", K::float32, offsetof(Entry, framesPer90s)),
    readOnlyField("clients_free", K::uint16, offsetof(Entry, clients_free)),
    readOnlyField("client_rendering", K::uint16, offsetof(Entry, client_rendering)),
    readOnlyField("clients_disabled", K::uint16, offsetof(Entry, clients_disabled)),
    readOnlyField("cpuProcess", K::uint16, offsetof(Entry, cpuProcess)),
    readOnlyField("cpuMachine", K::uint16, offsetof(Entry, cpuMachine)),
    readOnlyField("serverTemperature", K::uint16, offsetof(Entry, serverTemperature)),
    readOnlyField("avclientTemperature", K::uint16, offsetof(Entry, avclientTemperature)),
    readOnlyField("jobs_unfinished", K::int32, offsetof(Entry, jobs_unfinished)),
    readOnlyField("jobs_rendering", K::int32, offsetof(Entry, jobs_rendering)),
    readOnlyField("jobs_total", K::int32, offsetof(Entry, jobs_total)),
    readOnlyField("memUsageMachine", K::int32, offsetof(Entry, memUsageMachine)),
    readOnlyField("memUsageProcess", K::int32, offsetof(Entry, memUsageProcess)),
    readOnlyField("tCPMemUsageSocket", K::int32, offsetof(Entry, tCPMemUsageSocket)),
    readOnlyField("tCPMemUsageData", K::int32, offsetof(Entry, tCPMemUsageData)),
    readOnlyField("jobBufferMemUsageJobs", K::int32, offsetof(Entry, jobBufferMemUsageJobs)),
    readOnlyField("tCPMemUsageDataCompressed", K::int32, offsetof(Entry, tCPMemUsageDataCompressed)),
    readOnlyField("av_frame_time", K::int32, offsetof(Entry, av_frame_time)),
    readOnlyField("frames_to_do", K::int32, offsetof(Entry, frames_to_do)),
}};
// Checked against sizeof(Entry) at compile time, so a row whose offset and kind run past the
// record stops the build.
static_assert(fieldsFit(entryProperties, sizeof(Entry)));

// The last-save fields are 64 bits wide; scripts read their low 32 bits as signed.
constexpr std::array<PropertyRow, 3> blockProperties = {{
    readOnlyField("lastSaveDay", K::int64, offsetof(_kqsStatsSaveData, lastSaveDay)),
    readOnlyField("lastSaveMonth", K::int64, offsetof(_kqsStatsSaveData, lastSaveMonth)),
    readOnlyField("lastSaveYear", K::int64, offsetof(_kqsStatsSaveData, lastSaveYear)),
}};
static_assert(fieldsFit(blockProperties, sizeof(_kqsStatsSaveData)));

// day, month and year of either block class: a copy of the entry, the index clamped by
// the block.
template <class T, Entry (_kqsStatsSaveData::*Select)(const int&) const>
napi_value entry(const Napi::CallbackInfo& info, const char* refusal) {
    // The receiver's block is fetched before the index is checked, so a call on a wrong receiver
    // is refused before its argument is looked at.
    const _kqsStatsSaveData& block = payloadOf<T>(info);
    require(info, isInt32(info[0]), refusal);
    // Select is a const member of the block taking the index by reference. The entry it returns is
    // copied into a new StatsType, so the result does not depend on the block afterwards.
    return newCopy<StatsType>(info.Env(), (block.*Select)(int32Of(info[0])));
}

template <class T>
napi_value day(const Napi::CallbackInfo& info) {
    return entry<T, &_kqsStatsSaveData::day>(info, "day expects Int32 (idx)");
}

template <class T>
napi_value month(const Napi::CallbackInfo& info) {
    return entry<T, &_kqsStatsSaveData::month>(info, "month expects Int32 (idx)");
}

template <class T>
napi_value year(const Napi::CallbackInfo& info) {
    return entry<T, &_kqsStatsSaveData::year>(info, "year expects Int32 (idx)");
}

template <class T>
napi_value entryMax(const Napi::CallbackInfo& info) {
    // Called only for its check: a receiver of another class throws "Illegal invocation" rather
    // than getting a count.
    receiver<T>(info);
    // The day, month and year maxima all report this same count.
    return Napi::Number::New(info.Env(), _kqsStatsSaveData::entryCount);
}

template <class T>
std::vector<MethodSpec> entryMethods() {
    // Built per class, so each callback checks for its own class T. All three Max methods share
    // entryMax.
    return {{"day", callback<day<T>>},     {"dayMax", callback<entryMax<T>>},
            {"month", callback<month<T>>}, {"monthMax", callback<entryMax<T>>},
            {"year", callback<year<T>>},   {"yearMax", callback<entryMax<T>>}};
}

napi_value loadFromFile(const Napi::CallbackInfo& info) {
    _kqsStatsSaveDataLS& block = payloadOf<StatsSaveDataLS>(info);
    // The filename is decoded from UTF-8, so non-ASCII names keep their characters, unlike the
    // byte-per-character qtTextOf.
    require(info, info[0].IsString(), "loadFromFile expects String (filename)");
    // Returns the loader's own success flag. A failed load throws nothing.
    return Napi::Boolean::New(info.Env(), block.loadFromFile(decodedTextOf(info[0])));
}

// The loader's own text stays inside the object.
napi_value getError(const Napi::CallbackInfo& info) {
    receiver<StatsSaveDataLS>(info);
    // The text is fixed and the same for every call. The receiver check still applies.
    return Napi::String::New(info.Env(), "Unable to retrieve error message");
}

napi_value currentLocalTime(const Napi::CallbackInfo& info) {
    receiver<StatsSaveDataLS>(info);
    // Whole local seconds, not milliseconds as dateOf gives to a Date.
    return Napi::Number::New(info.Env(), double(_kqTime(true).asLocalSeconds()));
}

}  // namespace

void StatsSaveData::Init(Napi::Env env) {
    defineCopyClass<StatsSaveData>(env, "StatsSaveData", entryMethods<StatsSaveData>(),
                                   propertiesOf<StatsSaveData>(blockProperties));
}

void StatsSaveDataLS::Init(Napi::Env env) {
    std::vector<MethodSpec> methods = {{"loadFromFile", callback<loadFromFile>},
                                       {"getError", callback<getError>},
                                       {"currentLocalTime", callback<currentLocalTime>}};
    // The class's own three methods come first, followed by the six entry lookups.
    for (const MethodSpec& method : entryMethods<StatsSaveDataLS>()) methods.push_back(method);
    // No property rows are passed, unlike StatsSaveData, so the lastSave fields are not declared
    // for this class.
    defineCopyClass<StatsSaveDataLS>(env, "StatsSaveDataLS", std::move(methods));
}

void StatsType::Init(Napi::Env env) {
    // No methods, only the entry counters. entry() makes these objects as copies of a block's
    // entries.
    defineCopyClass<StatsType>(env, "StatsType", {}, propertiesOf<StatsType>(entryProperties));
}

}  // namespace kqjs
