/*
 * Exposes a job's frame statistics to scripts as copy classes. A FrameStatJob loads a file,
 * frame(i) copies one FrameStat record, and part(i) on that record copies one FrameStatPart. Each
 * copy is taken at the call, so a later load does not change frames already handed out. Properties
 * come from the row tables below, plus logFileStart, added as a separate getter that returns a
 * Date.
 */
#include "frameStats.h"

#include "scriptValues.h"

#include <array>

namespace kqjs {
namespace {

using K = FieldKind;

// ---- FrameStatPart

constexpr std::array<PropertyRow, 4> partProperties = {{
    readOnlyField("jobMemoryMB", K::uint16, offsetof(_frameStatPart, jobMemoryMB)),
    readOnlyField("jobCPU", K::loadByte, offsetof(_frameStatPart, jobCPU)),
    readOnlyField("nonJobCPU", K::loadByte, offsetof(_frameStatPart, nonJobCPU)),
    readOnlyField("renderThreads", K::uint8, offsetof(_frameStatPart, renderThreads)),
}};
static_assert(fieldsFit(partProperties, sizeof(_frameStatPart)));

// ---- FrameStat

// logFileStart comes first, read by its own getter.
constexpr std::array<PropertyRow, 5> frameProperties = {{
    readOnlyField("logFileStartFrame", K::int32, offsetof(_frameStat, logFileStartFrame)),
    readOnlyField("renderTime5Sec", K::uint16, offsetof(_frameStat, renderTime5Sec)),
    readOnlyField("frameNrJob", K::uint16, offsetof(_frameStat, frameNrJob)),
    readOnlyField("client", K::byteText, offsetof(_frameStat, client), 47),
    readOnlyField("averageValue", K::uint8, offsetof(_frameStat, averageValue)),
}};
static_assert(fieldsFit(frameProperties, sizeof(_frameStat)));

// The stored local-time seconds, read as signed: they are local time already, so the
// Date shows them unchanged.
napi_value logFileStart(const Napi::CallbackInfo& info) {
    // The stored seconds are cast to signed before scaling. A stored 3600 becomes 3,600,000 ms,
    // while a stored 4294967295 becomes -1 and a Date 1000 ms before the epoch.
    const auto seconds = int32_t(payloadOf<FrameStat>(info).logFileStart);
    return Napi::Date::New(info.Env(), double(seconds) * 1000.0);
}

napi_value part(const Napi::CallbackInfo& info) {
    const _frameStat& frame = payloadOf<FrameStat>(info);
    require(info, isInt32(info[0]), "part expects Int32 (idx)");
    // The index goes to part without a range check here; partMax gives the fixed partCount.
    return newCopy<FrameStatPart>(info.Env(), frame.part(int32Of(info[0])));
}

napi_value partMax(const Napi::CallbackInfo& info) {
    receiver<FrameStat>(info);
    return Napi::Number::New(info.Env(), _frameStat::partCount);
}

// ---- FrameStatJob

napi_value loadFromFile(const Napi::CallbackInfo& info) {
    _frameStatJob& job = payloadOf<FrameStatJob>(info);
    require(info, info[0].IsString(), "loadFromFile expects String (FileName)");
    const bool loaded = job.loadFromFile(decodedTextOf(info[0]));
    // The size is reported after the load whatever its result, as count records of _frameStat: 20
    // frames report 20 × sizeof(_frameStat).
    reportPayloadBytes<FrameStatJob>(info, size_t(job.count) * sizeof(_frameStat));
    return Napi::Boolean::New(info.Env(), loaded);
}

napi_value getError(const Napi::CallbackInfo& info) {
    return scriptText(info.Env(), payloadOf<FrameStatJob>(info).errorText);
}

napi_value frameMax(const Napi::CallbackInfo& info) {
    // This is the record count, not the last index.
    return Napi::Number::New(info.Env(), payloadOf<FrameStatJob>(info).count);
}

// A job without records has no frame to give.
napi_value frame(const Napi::CallbackInfo& info) {
    const _frameStatJob& job = payloadOf<FrameStatJob>(info);
    // The argument is checked before the count, so a bad argument throws even for a job with no
    // records.
    require(info, isInt32(info[0]), "frame expects Int32 (frame)");
    if (job.count <= 0) return info.Env().Undefined();
    return newCopy<FrameStat>(info.Env(), job.frame(int32Of(info[0])));
}

}  // namespace

void FrameStat::Init(Napi::Env env) {
    std::vector<AccessorSpec> accessors = propertiesOf<FrameStat>(frameProperties);
    // Inserted at the front, so logFileStart comes before every row accessor, matching the comment
    // on frameProperties.
    accessors.insert(accessors.begin(), {"logFileStart", callback<logFileStart>, nullptr});
    defineCopyClass<FrameStat>(env, "FrameStat", {{"part", callback<part>}, {"partMax", callback<partMax>}},
                               std::move(accessors));
}

void FrameStatJob::Init(Napi::Env env) {
    defineCopyClass<FrameStatJob>(env, "FrameStatJob",
                                  {{"loadFromFile", callback<loadFromFile>},
                                   {"getError", callback<getError>},
                                   {"frameMax", callback<frameMax>},
                                   {"frame", callback<frame>}});
}

void FrameStatPart::Init(Napi::Env env) {
    defineCopyClass<FrameStatPart>(env, "FrameStatPart", {}, propertiesOf<FrameStatPart>(partProperties));
}

}  // namespace kqjs
