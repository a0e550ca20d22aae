/*
 * Binds the render-time statistics model, its projects and their layers to scripts as three copy
 * classes. Each method reaches its C++ object through payloadOf, checks its Int32 or String
 * argument with require, and then calls the model. getProject and getLayer hand out new copies
 * through newCopy, so changing a copy does not change the model. loadFile refreshes the memory
 * size reported for the model from the layers it now holds.
 */
#include "renderTimeStats.h"

#include "scriptValues.h"

#include <array>

namespace kqjs {
namespace {

using K = FieldKind;

// ---- StatsRenderTimeLayer

constexpr std::array<PropertyRow, 2> layerProperties = {{
    readOnlyField("jobsAdded", K::uint8, offsetof(_StatsRenderTimeLayer, jobsAdded)),
    readOnlyField("name", K::wideText, offsetof(_StatsRenderTimeLayer, name), 100),
}};
// Compile-time check that both layer fields lie inside _StatsRenderTimeLayer; the name is a wide
// text with a capacity of 100.
static_assert(fieldsFit(layerProperties, sizeof(_StatsRenderTimeLayer)));

napi_value timesCount(const Napi::CallbackInfo& info) {
    return Napi::Number::New(info.Env(), payloadOf<StatsRenderTimeLayer>(info).timesCount());
}

napi_value getFrameTime(const Napi::CallbackInfo& info) {
    const _StatsRenderTimeLayer& layer = payloadOf<StatsRenderTimeLayer>(info);
    require(info, isInt32(info[0]), "getFrameTime expects Int32 (idx)");
    // The index goes straight to the layer's getFrameTime without a range check here.
    return Napi::Number::New(info.Env(), layer.getFrameTime(int32Of(info[0])));
}

// ---- StatsRenderTimeProject

napi_value layerCount(const Napi::CallbackInfo& info) {
    return Napi::Number::New(info.Env(), payloadOf<StatsRenderTimeProject>(info).layerCount());
}

// A project without layers has none to give.
napi_value getLayer(const Napi::CallbackInfo& info) {
    const _StatsRenderTimeProject& project = payloadOf<StatsRenderTimeProject>(info);
    require(info, isInt32(info[0]), "getLayer expects Int32 (idx)");
    // With no layers, undefined is returned for any index; otherwise the index goes to the project
    // without a range check here.
    if (project.layerCount() == 0) return info.Env().Undefined();
    return newCopy<StatsRenderTimeLayer>(info.Env(), project.getLayer(int32Of(info[0])));
}

napi_value projectLastUsed(const Napi::CallbackInfo& info) {
    return dateOf(info.Env(), payloadOf<StatsRenderTimeProject>(info).lastUsed);
}

napi_value projectName(const Napi::CallbackInfo& info) {
    return textValue(info.Env(), payloadOf<StatsRenderTimeProject>(info).name);
}

// ---- StatsRenderTime

napi_value getProject(const Napi::CallbackInfo& info) {
    const _StatsRenderTime& model = payloadOf<StatsRenderTime>(info);
    require(info, isInt32(info[0]), "getProject expects Int32 (idx)");
    // Unlike getLayer, there is no empty check: the index goes straight to the model.
    return newCopy<StatsRenderTimeProject>(info.Env(), model.getProject(int32Of(info[0])));
}

napi_value loadFile(const Napi::CallbackInfo& info) {
    _StatsRenderTime& model = payloadOf<StatsRenderTime>(info);
    require(info, info[0].IsString(), "loadFile expects String (filename, [failifnofile])");
    // The memory report below runs whether or not loading succeeded.
    const bool loaded = model.loadFile(decodedTextOf(info[0]));
    size_t layers = 0;
    // Only the layers are counted: 3 projects with 10, 0 and 5 layers report 15 times
    // sizeof(_StatsRenderTimeLayer).
    for (const _StatsRenderTimeProject& project : model.projects) layers += size_t(project.layerCount());
    reportPayloadBytes<StatsRenderTime>(info, layers * sizeof(_StatsRenderTimeLayer));
    return Napi::Boolean::New(info.Env(), loaded);
}

// The model refuses a project count outside 0..250 with its error text.
napi_value saveFile(const Napi::CallbackInfo& info) {
    _StatsRenderTime& model = payloadOf<StatsRenderTime>(info);
    require(info, info[0].IsString(), "saveFile expects String (filename, [failifnofile])");
    // Only success or failure is returned; getError reads the model's errorText afterwards.
    return Napi::Boolean::New(info.Env(), model.saveFile(decodedTextOf(info[0])));
}

napi_value getError(const Napi::CallbackInfo& info) {
    return scriptText(info.Env(), payloadOf<StatsRenderTime>(info).errorText);
}

napi_value getPrjCount(const Napi::CallbackInfo& info) {
    return Napi::Number::New(info.Env(), payloadOf<StatsRenderTime>(info).count);
}

// Any 16-bit value is stored; saving refuses what lies outside the file's 250 slots.
napi_value setPrjCount(const Napi::CallbackInfo& info) {
    _StatsRenderTime& model = payloadOf<StatsRenderTime>(info);
    require(info, isInt32(info[0]), "count expects Int32 (number of groups)");
    // qint16 keeps the low 16 bits, so 70000 is stored as 4464 and 40000 as -25536.
    model.count = qint16(int32Of(info[0]));
    return nullptr;
}

napi_value lastSaved(const Napi::CallbackInfo& info) {
    return dateOf(info.Env(), payloadOf<StatsRenderTime>(info).lastSaved);
}

}  // namespace

void StatsRenderTimeLayer::Init(Napi::Env env) {
    // The layer's properties come from the shared row table, and every row is read-only.
    defineCopyClass<StatsRenderTimeLayer>(env, "StatsRenderTimeLayer",
                                          {{"timesCount", callback<timesCount>},
                                           {"getFrameTime", callback<getFrameTime>}},
                                          propertiesOf<StatsRenderTimeLayer>(layerProperties));
}

void StatsRenderTimeProject::Init(Napi::Env env) {
    // The project's two accessors are plain getters with a null setter, so lastUsed and name
    // cannot be assigned.
    defineCopyClass<StatsRenderTimeProject>(env, "StatsRenderTimeProject",
                                            {{"layerCount", callback<layerCount>}, {"getLayer", callback<getLayer>}},
                                            {{"lastUsed", callback<projectLastUsed>, nullptr},
                                             {"name", callback<projectName>, nullptr}});
}

void StatsRenderTime::Init(Napi::Env env) {
    // prjCount is the only accessor here with a setter; lastSaved is read-only.
    defineCopyClass<StatsRenderTime>(env, "StatsRenderTime",
                                     {{"getProject", callback<getProject>},
                                      {"loadFile", callback<loadFile>},
                                      {"saveFile", callback<saveFile>},
                                      {"getError", callback<getError>}},
                                     {{"prjCount", callback<getPrjCount>, callback<setPrjCount>},
                                      {"lastSaved", callback<lastSaved>, nullptr}});
}

}  // namespace kqjs
