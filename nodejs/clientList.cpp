/*
 * Binds the client-list views to script classes. Tables of field kinds and offsets expose the
 * fields of a slot record and of an entry record as read-only properties, and a few methods
 * compute answers from those records. ClientList.at and ClientStatus.jobThread create the child
 * views. Each child gets a place (list pointer and position, plus a slot number for slots) rather
 * than a record pointer, and is tied to the receiver's owner, so its record is looked up again at
 * every access. ClientList::Init registers ClientStatus, which registers ClientStatusThread, so
 * one call sets up all three classes.
 */
#include "clientList.h"

#include "recordCopy.h"
#include "scriptValues.h"

#include <array>

namespace kqjs {
namespace {

using K = FieldKind;

// ---- ClientStatusThread

using Slot = _ClientStatusThread;
// Each row binds a script name to a field kind and the field's offset in _ClientStatusThread. The
// kind decides how the bytes are read, for example flagByte for jobIsPreview and loadByte for
// jobCPU_Usage. None of the rows has a setter.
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
// This is evaluated at compile time against the slot's size, so a table that fieldsFit rejects
// does not build.
static_assert(fieldsFit(slotProperties, sizeof(Slot)));

// A method of a slot view: the body on the slot as the list stands now; undefined when the
// list has no such slot now.
template <napi_value (*body)(Napi::Env, const Slot&)>
napi_value onSlot(const Napi::CallbackInfo& info) {
    const std::byte* slot = recordOf<ClientStatusThread>(info);
    // The slot pointer is fetched on this call only and never kept, so a body never works on a
    // slot from an earlier list.
    return slot ? body(info.Env(), *reinterpret_cast<const Slot*>(slot)) : nullptr;
}

// Returns true only for a positive figure; a jobMemoryUsageMB of 0 or less gives false.
napi_value hasKSOLoaded(Napi::Env env, const Slot& slot) { return Napi::Boolean::New(env, slot.jobMemoryUsageMB > 0); }

napi_value isRendering(Napi::Env env, const Slot& slot) { return Napi::Boolean::New(env, slot.isRendering()); }

napi_value clientStatusAsStringSingle(Napi::Env env, const Slot& slot) {
    return scriptText(env, slot.clientStatusAsStringSingle());
}

// ---- ClientStatus

// Offsets in the status record: the 160-byte head, then the slots. availMemoryMB lies in
// the first slot, which clients and connectors both have.
constexpr size_t firstSlotAt = sizeof(_ClientStatusBasic);
using Head = _ClientStatusBasic;
// Offsets are into the head record, except availMemoryMB, which adds firstSlotAt. Text rows carry
// their capacity: 50 bytes for name, 10 bytes for version and 25 wide units for loggedUser.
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
// This is checked against the whole _ClientStatus rather than the head, because the availMemoryMB
// row reaches past the head into the first slot.
static_assert(fieldsFit(entryProperties, sizeof(_ClientStatus)));

// A view of a slot of the entry at the receiver's position: clients have 8, cloud
// connectors 1,000; any other number, or a position the list no longer has, gives undefined.
napi_value jobThread(const Napi::CallbackInfo& info) {
    Napi::Env env = info.Env();
    const ClientStatus& status = receiver<ClientStatus>(info);
    // The entry is resolved before the argument is checked, so a ClientStatus made by its
    // constructor throws noRecordText whatever it is passed.
    const _ClientListEntry* entry = status.entry(env);
    require(info, isInt32(info[0]), "jobThread expects Int32 (id)");
    const int slot = int32Of(info[0]);
    // The slot is only tested here. The new view keeps the position and slot number, not this
    // pointer, and looks the slot up again at every access.
    if (!entry || !entry->jobThread(slot)) return env.Undefined();
    auto [object, native] = newInstance<ClientStatusThread>(env);
    // Ties the new view to the receiver's owner, the TCP object, so the list it points into lives
    // as long as the view does.
    holdOwner(env, object, receiverOwner(info));
    native->place = status.place;
    native->slot = slot;
    return object;
}

// ---- ClientList

// The client list the receiver shows.
const _ClientList& listOf(const Napi::CallbackInfo& info) { return *viewReceiver<ClientList>(info).shown; }

napi_value count(const Napi::CallbackInfo& info) { return Napi::Number::New(info.Env(), listOf(info).count()); }

napi_value clientStatus(const Napi::CallbackInfo& info) {
    const _ClientList& list = listOf(info);
    require(info, isInt32(info[0]), "clientStatus expects Int32 (id)");
    return scriptText(info.Env(), list.clientStatus(int32Of(info[0])));
}

// A view of the entry at a list position; undefined outside the list.
napi_value at(const Napi::CallbackInfo& info) {
    Napi::Env env = info.Env();
    const ClientList& self = viewReceiver<ClientList>(info);
    require(info, isInt32(info[0]), "at expects Int32 (id)");
    const int position = int32Of(info[0]);
    // This test uses the same lookup that the entry view repeats at every later access.
    if (!self.shown->at(position)) return env.Undefined();
    auto [object, native] = newInstance<ClientStatus>(env);
    holdOwner(env, object, receiverOwner(info));
    // Only the list pointer and position are stored, never the entry itself.
    native->place = {self.shown, position};
    return object;
}

}  // namespace

void ClientStatusThread::Init(Napi::Env env) {
    // Built through constructRecordObject; a slot view constructed by a script has a null list,
    // and its current throws noRecordText.
    defineClass(env, {classId, "ClientStatusThread", constructRecordObject<ClientStatusThread>, &tag,
                      {{"hasKSOLoaded", callback<onSlot<hasKSOLoaded>>},
                       {"isRendering", callback<onSlot<isRendering>>},
                       {"clientStatusAsStringSingle", callback<onSlot<clientStatusAsStringSingle>>}},
                      propertiesOf<ClientStatusThread>(slotProperties)});
}

void ClientStatus::Init(Napi::Env env) {
    // Registers the slot class first, because jobThread creates instances of it.
    ClientStatusThread::Init(env);
    defineClass(env, {classId, "ClientStatus", constructRecordObject<ClientStatus>, &tag,
                      {{"jobThread", callback<jobThread>}}, propertiesOf<ClientStatus>(entryProperties)});
}

void ClientList::Init(Napi::Env env) {
    ClientStatus::Init(env);
    // ClientList has methods only; all of them reach the data through shown, the list it views.
    defineClass(env, {classId, "ClientList", callback<constructWrapper<ClientList>>, &tag,
                      {{"count", callback<count>}, {"clientStatus", callback<clientStatus>}, {"at", callback<at>}},
                      {}});
}

}  // namespace kqjs
