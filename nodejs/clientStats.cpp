/*
 * Exposes a client statistics image to scripts. ClientStatsData keeps the image in an ArrayBuffer,
 * and its methods load that image, give its error text and hand out days. A day is built by script
 * code from clientStatsDays.js, which ClientStatsDay::Init runs once with three things: the byte
 * layout of a day record, the property rows of the day classes and a native helper for short job
 * IDs. NewInstance passes that code the stats object's buffer and the byte offset of one day, so
 * each day reads the shared bytes in place. The daysShown flag links the two sides: days() sets
 * it, and the next load then moves the stats object to a copied buffer, so days taken before that
 * load keep the bytes they hold.
 */
#include "clientStats.h"

#include "scriptValues.h"

#include <array>
#include <cstring>
#include <type_traits>

namespace kqjs {

// clientStatsDays.js, compiled into the module (CMakeLists.txt).
extern const char clientStatsDaysSource[];

namespace {

using K = FieldKind;

// ---- The day classes, script code over a day record (clientStatsDays.js)

// The property rows of the day classes. Script code reads them with the conversions of the
// add-on's rows; the short job ID is stored unsigned and read as signed.
using SampleThread = _ClientStatsDayDataJobthread;
// Each row gives a script property name, the kind its bytes are read as and its byte offset inside
// its own struct. scriptRows turns these same rows into plain objects for the script code. A row
// whose kind kindName does not list reaches the script as "unsupported".
constexpr std::array<PropertyRow, 4> sampleThreadProperties = {{
    readOnlyField("status", K::int8, offsetof(SampleThread, status)),
    readOnlyField("cpuRender", K::loadByte, offsetof(SampleThread, cpuRender)),
    readOnlyField("memRender10MB", K::uint16, offsetof(SampleThread, memRender10MB)),
    readOnlyField("jobIDShort", K::int32, offsetof(SampleThread, jobIDShort)),
}};
static_assert(fieldsFit(sampleThreadProperties, sizeof(SampleThread)));

using HourThread = _ClientStatsDayDataHourlyJobThread;
constexpr std::array<PropertyRow, 4> hourThreadProperties = {{
    readOnlyField("framesDone", K::uint16, offsetof(HourThread, framesDone)),
    readOnlyField("jobCrashed", K::uint8, offsetof(HourThread, jobCrashed)),
    readOnlyField("jobAborted", K::uint8, offsetof(HourThread, jobAborted)),
    readOnlyField("jobSuccessful", K::int8, offsetof(HourThread, jobSuccessful)),
}};
static_assert(fieldsFit(hourThreadProperties, sizeof(HourThread)));

// These offsets count from the start of one sample record, not from the start of the day;
// dayLayout gives where the samples start and how far apart they lie.
constexpr std::array<PropertyRow, 3> sampleProperties = {{
    readOnlyField("userLoggedIn", K::flagByte, offsetof(_ClientStatsDayData, userLoggedIn)),
    readOnlyField("cpuTotal", K::loadByte, offsetof(_ClientStatsDayData, cpuTotal)),
    readOnlyField("memTotal10MB", K::int16, offsetof(_ClientStatsDayData, memTotal10MB)),
}};
static_assert(fieldsFit(sampleProperties, sizeof(_ClientStatsDayData)));

constexpr std::array<PropertyRow, 2> dayProperties = {{
    readOnlyField("daySet", K::flagByte, offsetof(_ClientStatsDay, daySet)),
    readOnlyField("day", K::int32, offsetof(_ClientStatsDay, day)),
}};
static_assert(fieldsFit(dayProperties, sizeof(_ClientStatsDay)));

// The name script code knows a field kind by; only the kinds of the rows above.
const char* kindName(FieldKind kind) {
    switch (kind) {
    case K::int8: return "int8";
    case K::uint8: return "uint8";
    case K::int16: return "int16";
    case K::uint16: return "uint16";
    case K::int32: return "int32";
    case K::flagByte: return "flagByte";
    case K::loadByte: return "loadByte";
    default: return "unsupported";
    }
}

// Turns a row table into a script array of {name, kind, offset}. N comes from the std::array, so
// the array length always matches the table; a field at byte 4 of its struct goes out as offset 4.
template <size_t N>
Napi::Array scriptRows(Napi::Env env, const std::array<PropertyRow, N>& rows) {
    Napi::Array list = Napi::Array::New(env, N);
    for (uint32_t i = 0; i < N; ++i) {
        Napi::Object row = Napi::Object::New(env);
        row.Set("name", rows[i].name);
        row.Set("kind", kindName(rows[i].kind));
        row.Set("offset", rows[i].offset);
        list.Set(i, row);
    }
    return list;
}

// Where everything lies in a day record, for script code.
Napi::Object dayLayout(Napi::Env env) {
    Napi::Object layout = Napi::Object::New(env);
    // Every size, offset and count goes out as a double. These byte counts are far below 2^53, so
    // doubles hold them exactly.
    const auto set = [&](const char* name, size_t value) { layout.Set(name, double(value)); };
    set("dayBytes", sizeof(_ClientStatsDay));
    set("samples", offsetof(_ClientStatsDay, samples));
    set("sampleBytes", sizeof(_ClientStatsDayData));
    set("sampleCount", _ClientStatsDay::sampleCount);
    set("hourly", offsetof(_ClientStatsDay, hourly));
    set("hourBytes", sizeof(_ClientStatsDayDataHourly));
    set("hourCount", _ClientStatsDay::hourCount);
    // A single threadCount serves both the samples and the hours, so the build stops if the two
    // records ever disagree.
    static_assert(_ClientStatsDayData::jobThreadCount == _ClientStatsDayDataHourly::jobThreadCount);
    set("threadCount", _ClientStatsDayData::jobThreadCount);
    set("sampleThreads", offsetof(_ClientStatsDayData, jobThreads));
    set("sampleThreadBytes", sizeof(SampleThread));
    set("sampleThreadStatus", offsetof(SampleThread, status));
    set("sampleThreadJobId", offsetof(SampleThread, jobIDShort));
    set("hourThreads", offsetof(_ClientStatsDayDataHourly, jobThreads));
    set("hourThreadBytes", sizeof(HourThread));
    set("hourThreadSuccessful", offsetof(HourThread, jobSuccessful));
    return layout;
}

// shortIdText(id): the text form of a short job ID (given as the signed 32-bit value).
napi_value shortIdText(const Napi::CallbackInfo& info) {
    // The text comes from the record's own jobIDShortStr, so script code shows the same text as
    // native code; a zeroed thread record carries the ID. The signed value is stored back as
    // unsigned with its bits kept, so -1 is stored as 4294967295.
    SampleThread thread{};
    thread.jobIDShort = quint32(info[0].As<Napi::Number>().Int32Value());
    return scriptText(info.Env(), thread.jobIDShortStr());
}

// ---- The file

constexpr std::array<PropertyRow, 1> dataProperties = {{
    readOnlyField("StructureID", K::int32, offsetof(_kqClientStats_data, StructureID)),
}};

ClientStatsData& statsOf(const Napi::CallbackInfo& info) { return receiver<ClientStatsData>(info); }

napi_value days(const Napi::CallbackInfo& info) {
    ClientStatsData& stats = statsOf(info);
    require(info, isInt32(info[0]), "days expects Int32 (idx)");
    // The flag is set before the day is made. From here on the current buffer is shared, so the
    // next loadFromFile first moves this object to a copy.
    stats.daysShown = true;
    // The day gets this script object and not just the native record, so that heldBy can give it
    // the same buffer its stats object holds.
    return ClientStatsDay::NewInstance(info.Env(), info.This().As<Napi::Object>(), int32Of(info[0]));
}

napi_value daysMax(const Napi::CallbackInfo& info) {
    // The lookup's result is not used: the count is the constant dayCount, not a property of the
    // loaded image.
    statsOf(info);
    return Napi::Number::New(info.Env(), _kqClientStats_data::dayCount);
}

napi_value loadFromFile(const Napi::CallbackInfo& info) {
    ClientStatsData& stats = statsOf(info);
    require(info, info[0].IsString(), "loadFromFile expects String (filename, [failifnofile])");
    const QString path = decodedTextOf(info[0]);
    // writableImage may swap the buffer, so the image reference is taken only after the path is
    // decoded and right before the load. Days taken earlier keep the buffer they hold.
    _kqClientStats_data& image = stats.writableImage(info.Env(), info.This().As<Napi::Object>());
    return Napi::Boolean::New(info.Env(), image.loadFromFile(path));
}

napi_value getError(const Napi::CallbackInfo& info) {
    // The text comes from whatever image the object holds now, which is the copied one after a
    // load that followed days().
    return scriptText(info.Env(), statsOf(info).image().errorText.toQString());
}

}  // namespace

// ---- ClientStatsData

static_assert(std::is_trivially_copyable_v<_kqClientStats_data> && std::is_trivially_destructible_v<_kqClientStats_data>,
              "an image lives in the bytes of an ArrayBuffer, which the engine frees without a destructor");

// Each call allocates a full new buffer, and a std::bad_alloc becomes a script Error. When a
// record already exists, the new buffer replaces the held one, and its bytes are copied in first
// when copyCurrent is set. Without a record, the new buffer becomes the held buffer. The memcpy
// relies on the trivially copyable static_assert above.
void ClientStatsData::newImage(Napi::Env env, Napi::Object self, bool copyCurrent) {
    Napi::ArrayBuffer bytes = [&] {
        try {
            return newBytes(env, sizeof(_kqClientStats_data));
        } catch (const std::bad_alloc&) {
            throw Napi::Error::New(env, "not enough memory for a client statistics image of 39607712 bytes");
        }
    }();
    if (record) {
        if (copyCurrent) std::memcpy(bytes.Data(), record, sizeof(_kqClientStats_data));
        replaceHeld(env, self, bytes);
    } else {
        holdInScript(env, self, bytes);
    }
    // record is moved only after the copy and the hand-over, so the memcpy reads the old bytes.
    // daysShown is cleared because no day holds the new buffer yet. If newBytes throws, both
    // record and the held buffer stay as they were.
    record = static_cast<std::byte*>(bytes.Data());
    daysShown = false;
}

// copyCurrent is false here because a newly made object has nothing to copy.
void ClientStatsData::onConstruct(Napi::Env env, Napi::Object self, RecordObject& object) {
    static_cast<ClientStatsData&>(object).newImage(env, self, false);
}

_kqClientStats_data& ClientStatsData::writableImage(Napi::Env env, Napi::Object self) {
    // With no days shown, the current buffer is loaded in place. Take the sequence load, days(0),
    // load: the second load runs on a fresh copy, and the day keeps the bytes of the first load.
    if (daysShown) newImage(env, self, true);
    return image();
}

void ClientStatsData::Init(Napi::Env env) {
    // The methods are the four callbacks above, and dataProperties adds the read-only StructureID,
    // read as int32.
    defineClass(env, {classId, "ClientStatsData", constructRecordObject<ClientStatsData>, &tag,
                      {{"days", callback<days>},
                       {"daysMax", callback<daysMax>},
                       {"loadFromFile", callback<loadFromFile>},
                       {"getError", callback<getError>}},
                      propertiesOf<ClientStatsData>(dataProperties)});
}

// ---- The day classes

void ClientStatsDay::Init(Napi::Env env) {
    napi_value helper;
    // The helper is made with the plain C call. On failure, Napi::Error::New(env) builds the error
    // from the engine's last failure and throws it.
    if (napi_create_function(env, "shortIdText", NAPI_AUTO_LENGTH, callback<shortIdText>, nullptr, &helper) != napi_ok)
        throw Napi::Error::New(env);
    Napi::Object rows = Napi::Object::New(env);
    rows.Set("day", scriptRows(env, dayProperties));
    rows.Set("sample", scriptRows(env, sampleProperties));
    rows.Set("sampleThread", scriptRows(env, sampleThreadProperties));
    rows.Set("hourThread", scriptRows(env, hourThreadProperties));
    // The script source must evaluate to a function. It is called once with the layout, the rows
    // and the helper, and it must return an object holding the classes by name plus dayOf.
    const Napi::Object classes = runScript(env, clientStatsDaysSource)
                                     .As<Napi::Function>()
                                     .Call({dayLayout(env), rows, helper})
                                     .As<Napi::Object>();
    // maker defaults to an empty function. Only ClientStatsDay is kept with one, dayOf, which
    // NewInstance later calls through makerOf.
    const auto keep = [&](ClassId id, const char* name, Napi::Function maker = {}) {
        keepScriptClass(env, id, classes.Get(name).As<Napi::Function>(), maker);
    };
    keep(classId, "ClientStatsDay", classes.Get("dayOf").As<Napi::Function>());
    keep(ClassId::clientStatsDayData, "ClientStatsDayData");
    keep(ClassId::clientStatsDayDataHourly, "ClientStatsDayDataHourly");
    keep(ClassId::clientStatsDayDataJobthread, "ClientStatsDayDataJobthread");
    keep(ClassId::clientStatsDayDataHourlyJobThread, "ClientStatsDayDataHourlyJobThread");
}

Napi::Value ClientStatsDay::NewInstance(Napi::Env env, Napi::Object stats, int index) {
    // The day's position goes to the script as a byte offset from the start of the image, taken
    // from the address that image().day(index) returns.
    ClientStatsData& data = unwrapped<ClientStatsData>(env, stats);
    const auto* image = reinterpret_cast<const std::byte*>(&data.image());
    const auto* day = reinterpret_cast<const std::byte*>(&data.image().day(index));
    // If day(index) lies 1000 bytes into the image, dayOf receives the buffer held by the stats
    // object and the number 1000.
    return makerOf(env, classId).Call({heldBy(env, stats), Napi::Number::New(env, double(day - image))});
}

}  // namespace kqjs
