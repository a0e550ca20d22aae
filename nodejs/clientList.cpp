#include "clientList.h"

#include "recordCopy.h"
#include "scriptValues.h"

#include <array>

namespace kqjs {
namespace {

using K = FieldKind;

// ---- ClientStatusThread

using Slot = _ClientStatusThread;
constexpr std::array<PropertyRow, 13> slotProperties = {{
    readOnlyField("jobID", K::jobId, offsetof(Slot, jobID)),
    readOnlyField("jobSeqStart", K::float64, offsetof(Slot, jobSeqStart)),
    readOnlyField("jobSeqStartJobNr", K::int32, offsetof(Slot, jobSeqStartJobNr)),
    readOnlyField("jobSeqEnd", K::float64, offsetof(Slot, jobSeqEnd)),
    readOnlyField("jobSeqEndJobNr", K::int32, offsetof(Slot, jobSeqEndJobNr)),
    readOnlyField("jobSeqStep", K::float64, offsetof(Slot, jobSeqStep)),
    readOnlyField("jobSeqStepJobNr", K::int32, offsetof(Slot, jobSeqStepJobNr)),
    readOnlyField("jobMultiFrameID", K::int8, offsetof(Slot, jobMultiFrameID)),
    readOnlyField("jobIsPreview", K::flagByte, offsetof(Slot, jobIsPreview)),
    readOnlyField("jobStatus", K::int16, offsetof(Slot, jobStatus)),
    readOnlyField("clientStatus", K::int8, offsetof(Slot, clientStatus)),
    readOnlyField("jobCPU_Usage", K::loadByte, offsetof(Slot, jobCPU_Usage)),
    readOnlyField("jobMemoryUsageMB", K::int32, offsetof(Slot, jobMemoryUsageMB)),
}};
static_assert(fieldsFit(slotProperties, sizeof(Slot)));

const Slot& slotOf(const Napi::CallbackInfo& info) {
    return *reinterpret_cast<const Slot*>(recordOf<ClientStatusThread>(info));
}

napi_value hasKSOLoaded(const Napi::CallbackInfo& info) {
    return Napi::Boolean::New(info.Env(), slotOf(info).jobMemoryUsageMB > 0);
}

napi_value isRendering(const Napi::CallbackInfo& info) {
    return Napi::Boolean::New(info.Env(), slotOf(info).isRendering());
}

napi_value clientStatusAsStringSingle(const Napi::CallbackInfo& info) {
    return scriptText(info.Env(), slotOf(info).clientStatusAsStringSingle());
}

// ---- ClientStatus

// Offsets in the status record: the 160-byte head, then the slots. availMemoryMB lies in
// the first slot, which clients and connectors both have.
constexpr size_t firstSlotAt = sizeof(_ClientStatusBasic);
using Head = _ClientStatusBasic;
constexpr std::array<PropertyRow, 14> entryProperties = {{
    readOnlyField("name", K::byteText, offsetof(Head, name), 50),
    readOnlyField("StructureID", K::uint32, offsetof(Head, StructureID)),
    readOnlyField("VariablesID", K::uint16, offsetof(Head, VariablesID)),
    readOnlyField("localTextureSpaceUsed", K::uint16, offsetof(Head, localTextureSpaceUsed)),
    readOnlyField("maxJobThreads", K::uint16, offsetof(Head, maxJobThreads)),
    readOnlyField("CPU_Usage", K::loadByte, offsetof(Head, CPU_Usage)),
    readOnlyField("GPU_Usage", K::loadByte, offsetof(Head, GPU_Usage)),
    readOnlyField("gpuTemperature", K::uint8, offsetof(Head, gpuTemperature)),
    readOnlyField("isRunningAsService", K::flagByte, offsetof(Head, isRunningAsService)),
    readOnlyField("availMemoryMB", K::int32, firstSlotAt + offsetof(Slot, availMemoryMB)),
    readOnlyField("loggedUser", K::wideText, offsetof(Head, loggedUser), 25),
    readOnlyField("noUserInteraction", K::int16, offsetof(Head, noUserInteraction)),
    readOnlyField("version", K::byteText, offsetof(Head, version), 10),
    readOnlyField("tempHDD", K::int8, offsetof(Head, tempHDD)),
}};
static_assert(fieldsFit(entryProperties, sizeof(_ClientStatus)));

// The slot of the entry: clients have 8, cloud connectors 1,000; any other number gives
// undefined. The entry's kind is looked at on every call.
napi_value jobThread(const Napi::CallbackInfo& info) {
    Napi::Env env = info.Env();
    ClientStatus& status = receiver<ClientStatus>(info);
    status.current<ClientStatus>(env);
    require(info, isInt32(info[0]), "jobThread expects Int32 (id)");
    const _ClientStatusThread* slot = status.entry->jobThread(int32Of(info[0]));
    if (!slot) return env.Undefined();
    // The slot view holds the entry view, which holds the TCP object, and shares its stamp.
    return newView<ClientStatusThread>(env, const_cast<_ClientStatusThread&>(*slot), info.This().As<Napi::Object>(),
                                       status.stamp);
}

// ---- ClientList

// The connection whose client list the receiver shows.
_KQN_TcpClient& connectionOf(const Napi::CallbackInfo& info) { return *viewReceiver<ClientList>(info).shown; }

napi_value count(const Napi::CallbackInfo& info) {
    return Napi::Number::New(info.Env(), connectionOf(info).clientList().count());
}

napi_value clientStatus(const Napi::CallbackInfo& info) {
    const _KQN_TcpClient& connection = connectionOf(info);
    require(info, isInt32(info[0]), "clientStatus expects Int32 (id)");
    return scriptText(info.Env(), connection.clientList().clientStatus(int32Of(info[0])));
}

// The generation of the connection's client list, as entry and slot views remember it.
ListStamp stampOf(const _KQN_TcpClient& connection) {
    return {&connection,
            [](const void* c) { return static_cast<const _KQN_TcpClient*>(c)->clientListGeneration(); },
            connection.clientListGeneration()};
}

// A view of the entry at a list position; undefined outside the list.
napi_value at(const Napi::CallbackInfo& info) {
    Napi::Env env = info.Env();
    ClientList& self = viewReceiver<ClientList>(info);
    require(info, isInt32(info[0]), "at expects Int32 (id)");
    const _ClientListEntry* entry = self.shown->clientList().at(int32Of(info[0]));
    if (!entry) return env.Undefined();
    auto [object, native] = newInstance<ClientStatus>(env);
    native->entry = entry;
    native->view(reinterpret_cast<std::byte*>(const_cast<_ClientStatusBasic*>(entry->basic)), self.owner.Value(),
                 stampOf(*self.shown));
    return object;
}

}  // namespace

void ClientStatusThread::Init(Napi::Env env) {
    defineClass(env, {classId, "ClientStatusThread", constructRecordObject<ClientStatusThread>, &tag,
                      {{"hasKSOLoaded", callback<hasKSOLoaded>},
                       {"isRendering", callback<isRendering>},
                       {"clientStatusAsStringSingle", callback<clientStatusAsStringSingle>}},
                      propertiesOf<ClientStatusThread>(slotProperties)});
}

void ClientStatus::Init(Napi::Env env) {
    ClientStatusThread::Init(env);
    defineClass(env, {classId, "ClientStatus", constructRecordObject<ClientStatus>, &tag,
                      {{"jobThread", callback<jobThread>}}, propertiesOf<ClientStatus>(entryProperties)});
}

void ClientList::Init(Napi::Env env) {
    ClientStatus::Init(env);
    defineClass(env, {classId, "ClientList", callback<constructWrapper<ClientList>>, &tag,
                      {{"count", callback<count>}, {"clientStatus", callback<clientStatus>}, {"at", callback<at>}},
                      {}});
}

}  // namespace kqjs
