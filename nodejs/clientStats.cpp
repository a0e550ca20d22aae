#include "clientStats.h"

#include "scriptValues.h"

#include <array>
#include <cstring>

namespace kqjs {
namespace {

using K = FieldKind;

// ---- Job threads of samples and hours

using SampleThread = _ClientStatsDayDataJobthread;
// The short job ID is stored unsigned; scripts read it as signed.
constexpr std::array<PropertyRow, 4> sampleThreadProperties = {{
    readOnlyField("status", K::int8, offsetof(SampleThread, status)),
    readOnlyField("cpuRender", K::loadByte, offsetof(SampleThread, cpuRender)),
    readOnlyField("memRender10MB", K::uint16, offsetof(SampleThread, memRender10MB)),
    readOnlyField("jobIDShort", K::int32, offsetof(SampleThread, jobIDShort)),
}};
static_assert(fieldsFit(sampleThreadProperties, sizeof(SampleThread)));

napi_value jobIDShortStr(const Napi::CallbackInfo& info) {
    return scriptText(info.Env(), payloadOf<ClientStatsDayDataJobthread>(info).jobIDShortStr());
}

using HourThread = _ClientStatsDayDataHourlyJobThread;
constexpr std::array<PropertyRow, 4> hourThreadProperties = {{
    readOnlyField("framesDone", K::uint16, offsetof(HourThread, framesDone)),
    readOnlyField("jobCrashed", K::uint8, offsetof(HourThread, jobCrashed)),
    readOnlyField("jobAborted", K::uint8, offsetof(HourThread, jobAborted)),
    readOnlyField("jobSuccessful", K::int8, offsetof(HourThread, jobSuccessful)),
}};
static_assert(fieldsFit(hourThreadProperties, sizeof(HourThread)));

// jobThread and jobThreadMax of a sample (T = ClientStatsDayData, Thread its entry class)
// and of an hour.
template <class T, class Thread>
napi_value jobThread(const Napi::CallbackInfo& info) {
    const auto& owner = payloadOf<T>(info);
    require(info, isInt32(info[0]), "jobThread expects Int32 (idx)");
    return newCopy<Thread>(info.Env(), owner.jobThread(int32Of(info[0])));
}

template <class T>
napi_value jobThreadMax(const Napi::CallbackInfo& info) {
    return Napi::Number::New(info.Env(), payloadOf<T>(info).jobThreadsInUse());
}

// ---- Samples

constexpr std::array<PropertyRow, 3> sampleProperties = {{
    readOnlyField("userLoggedIn", K::flagByte, offsetof(_ClientStatsDayData, userLoggedIn)),
    readOnlyField("cpuTotal", K::loadByte, offsetof(_ClientStatsDayData, cpuTotal)),
    readOnlyField("memTotal10MB", K::int16, offsetof(_ClientStatsDayData, memTotal10MB)),
}};
static_assert(fieldsFit(sampleProperties, sizeof(_ClientStatsDayData)));

// ---- Days

constexpr std::array<PropertyRow, 2> dayProperties = {{
    readOnlyField("daySet", K::flagByte, offsetof(_ClientStatsDay, daySet)),
    readOnlyField("day", K::int32, offsetof(_ClientStatsDay, day)),
}};
static_assert(fieldsFit(dayProperties, sizeof(_ClientStatsDay)));

const _ClientStatsDay& dayOf(const Napi::CallbackInfo& info) { return receiver<ClientStatsDay>(info).day(); }

napi_value data(const Napi::CallbackInfo& info) {
    const _ClientStatsDay& day = dayOf(info);
    require(info, isInt32(info[0]), "data expects Int32 (idx)");
    return newCopy<ClientStatsDayData>(info.Env(), day.data(int32Of(info[0])));
}

napi_value dataMax(const Napi::CallbackInfo& info) {
    dayOf(info);
    return Napi::Number::New(info.Env(), _ClientStatsDay::sampleCount);
}

napi_value dataHourly(const Napi::CallbackInfo& info) {
    const _ClientStatsDay& day = dayOf(info);
    require(info, isInt32(info[0]), "dataHourly expects Int32 (idx)");
    return newCopy<ClientStatsDayDataHourly>(info.Env(), day.dataHourly(int32Of(info[0])));
}

napi_value dataHourlyMax(const Napi::CallbackInfo& info) {
    dayOf(info);
    return Napi::Number::New(info.Env(), _ClientStatsDay::hourCount);
}

// The day an object made by the constructor alone shows: all zero, never written. Not
// const, so that it takes no room in the module file.
_ClientStatsDay emptyDay;

// ---- The file

constexpr std::array<PropertyRow, 1> dataProperties = {{
    readOnlyField("StructureID", K::int32, offsetof(_kqClientStats_data, StructureID)),
}};

ClientStatsData& statsOf(const Napi::CallbackInfo& info) { return receiver<ClientStatsData>(info); }

napi_value days(const Napi::CallbackInfo& info) {
    ClientStatsData& stats = statsOf(info);
    require(info, isInt32(info[0]), "days expects Int32 (idx)");
    return ClientStatsDay::NewInstance(info.Env(), stats.image, int32Of(info[0]));
}

napi_value daysMax(const Napi::CallbackInfo& info) {
    statsOf(info);
    return Napi::Number::New(info.Env(), _kqClientStats_data::dayCount);
}

napi_value loadFromFile(const Napi::CallbackInfo& info) {
    ClientStatsData& stats = statsOf(info);
    require(info, info[0].IsString(), "loadFromFile expects String (filename, [failifnofile])");
    const QString path = decodedTextOf(info[0]);
    return Napi::Boolean::New(info.Env(), stats.writableImage(info.Env()).loadFromFile(path));
}

napi_value getError(const Napi::CallbackInfo& info) {
    return scriptText(info.Env(), statsOf(info).image->data().errorText.toQString());
}

}  // namespace

// ---- ClientStatsImage

ClientStatsImage::ClientStatsImage(napi_env env, std::unique_ptr<_kqClientStats_data> data) : image(std::move(data)) {
    memory.report(env, int64_t(sizeof(_kqClientStats_data)));
}

std::shared_ptr<ClientStatsImage> ClientStatsImage::create(Napi::Env env) {
    try {
        return std::make_shared<ClientStatsImage>(env, _kqClientStats_data::create());
    } catch (const std::bad_alloc&) {
        throw Napi::Error::New(env, "not enough memory for a client statistics image of 39607712 bytes");
    }
}

std::shared_ptr<ClientStatsImage> ClientStatsImage::copy(Napi::Env env) const {
    std::shared_ptr<ClientStatsImage> copied = create(env);
    std::memcpy(static_cast<void*>(&copied->data()), image.get(), sizeof(_kqClientStats_data));
    return copied;
}

// ---- ClientStatsData

void ClientStatsData::onConstruct(Napi::Env env, RecordObject& object) {
    auto& stats = static_cast<ClientStatsData&>(object);
    stats.image = ClientStatsImage::create(env);
    stats.record = reinterpret_cast<std::byte*>(&stats.image->data());
}

_kqClientStats_data& ClientStatsData::writableImage(Napi::Env env) {
    if (image.use_count() > 1) {
        image = image->copy(env);
        record = reinterpret_cast<std::byte*>(&image->data());
    }
    return image->data();
}

void ClientStatsData::Init(Napi::Env env) {
    defineClass(env, {classId, "ClientStatsData", constructRecordObject<ClientStatsData>, &tag,
                      {{"days", callback<days>},
                       {"daysMax", callback<daysMax>},
                       {"loadFromFile", callback<loadFromFile>},
                       {"getError", callback<getError>}},
                      propertiesOf<ClientStatsData>(dataProperties)});
}

// ---- ClientStatsDay

ClientStatsDay::ClientStatsDay() { record = reinterpret_cast<std::byte*>(&emptyDay); }

void ClientStatsDay::Init(Napi::Env env) {
    defineClass(env, {classId, "ClientStatsDay", constructRecordObject<ClientStatsDay>, &tag,
                      {{"data", callback<data>},
                       {"dataMax", callback<dataMax>},
                       {"dataHourly", callback<dataHourly>},
                       {"dataHourlyMax", callback<dataHourlyMax>}},
                      propertiesOf<ClientStatsDay>(dayProperties)});
}

Napi::Object ClientStatsDay::NewInstance(Napi::Env env, std::shared_ptr<const ClientStatsImage> image, int index) {
    auto [object, native] = newInstance<ClientStatsDay>(env);
    native->record = reinterpret_cast<std::byte*>(const_cast<_ClientStatsDay*>(&image->data().day(index)));
    native->image = std::move(image);
    return object;
}

// ---- Samples, hours and their job threads

void ClientStatsDayData::Init(Napi::Env env) {
    using Thread = ClientStatsDayDataJobthread;
    defineCopyClass<ClientStatsDayData>(env, "ClientStatsDayData",
                                        {{"jobThread", callback<jobThread<ClientStatsDayData, Thread>>},
                                         {"jobThreadMax", callback<jobThreadMax<ClientStatsDayData>>}},
                                        propertiesOf<ClientStatsDayData>(sampleProperties));
}

void ClientStatsDayDataHourly::Init(Napi::Env env) {
    using Thread = ClientStatsDayDataHourlyJobThread;
    defineCopyClass<ClientStatsDayDataHourly>(env, "ClientStatsDayDataHourly",
                                              {{"jobThread", callback<jobThread<ClientStatsDayDataHourly, Thread>>},
                                               {"jobThreadMax", callback<jobThreadMax<ClientStatsDayDataHourly>>}});
}

void ClientStatsDayDataJobthread::Init(Napi::Env env) {
    defineCopyClass<ClientStatsDayDataJobthread>(env, "ClientStatsDayDataJobthread",
                                                 {{"jobIDShortStr", callback<jobIDShortStr>}},
                                                 propertiesOf<ClientStatsDayDataJobthread>(sampleThreadProperties));
}

void ClientStatsDayDataHourlyJobThread::Init(Napi::Env env) {
    using T = ClientStatsDayDataHourlyJobThread;
    defineCopyClass<T>(env, "ClientStatsDayDataHourlyJobThread", {}, propertiesOf<T>(hourThreadProperties));
}

}  // namespace kqjs
