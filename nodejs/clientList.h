#pragma once
// The farm's render clients as a connection last received them: ClientList (the TCP
// property `clients`) for the whole list, ClientStatus for one entry (a render client or
// a cloud connector), ClientStatusThread for one job-thread slot of an entry.
//
// They are live views into the client list of the TCP object's connection and copy
// nothing. Each holds its TCP object, so that the list outlives it. An entry view remembers
// its list position, a slot view its position and slot number, and each finds its record
// again at every access: after a later clientGetList it shows what the new list has there.
// Where that list has no such entry (a shorter list), or the entry no such slot (a client
// where a cloud connector stood), properties and methods read undefined.

#include "recordObject.h"

#include "records/kqClientList.h"

namespace kqjs {

// Where an entry or slot view looks: a position in a connection's client list. The view's
// script object holds the TCP object that owns the list (holdOwner).
struct ClientListPlace {
    const _ClientList* list = nullptr;  // null in an object made by calling its constructor
    int position = 0;

    // The entry at the position as the list stands now; null outside it.
    const _ClientListEntry* entry() const { return list->at(position); }
};

struct ClientStatusThread : RecordObject {
    static constexpr ClassId classId = ClassId::clientStatusThread;
    static constexpr napi_type_tag tag = {0x9994'2597'73d5'7e6bULL, 0x64af'a13a'41cc'd51bULL};
    static constexpr const char* noRecordText = "this ClientStatusThread has no job-thread slot";

    static void Init(Napi::Env env);

    // Stands in for RecordObject::current: the slot as the list stands now, bounded by the
    // kind of the entry now at the position; null when there is none.
    template <class>
    std::byte* current(Napi::Env env) const {
        if (!place.list) throw Napi::Error::New(env, noRecordText);
        const _ClientListEntry* entry = place.entry();
        const _ClientStatusThread* found = entry ? entry->jobThread(slot) : nullptr;
        return reinterpret_cast<std::byte*>(const_cast<_ClientStatusThread*>(found));
    }

    ClientListPlace place;
    int slot = 0;
};

struct ClientStatus : RecordObject {
    static constexpr ClassId classId = ClassId::clientStatus;
    static constexpr napi_type_tag tag = {0x556e'5295'5cb8'a403ULL, 0xe64d'a47b'9ebf'6710ULL};
    static constexpr const char* noRecordText = "this ClientStatus has no client entry";

    // Registers ClientStatusThread first.
    static void Init(Napi::Env env);

    // Stands in for RecordObject::current: the status record of the entry at the position
    // as the list stands now; null outside the list.
    template <class>
    std::byte* current(Napi::Env env) const {
        const _ClientListEntry* found = entry(env);
        return reinterpret_cast<std::byte*>(const_cast<_ClientStatusBasic*>(found ? found->basic : nullptr));
    }

    // The entry at the position now; null outside the list.
    const _ClientListEntry* entry(Napi::Env env) const {
        if (!place.list) throw Napi::Error::New(env, noRecordText);
        return place.entry();
    }

    ClientListPlace place;
};

// Shows the client list of a connection, whose owner is the TCP object.
struct ClientList : ViewOf<_ClientList> {
    static constexpr ClassId classId = ClassId::clientList;
    static constexpr napi_type_tag tag = {0xd7af'9324'6c7a'4ca9ULL, 0xa5a2'a08d'0ade'4840ULL};
    static constexpr const char* nothingShownText = "this ClientList has no client list";

    // Registers ClientStatus (and ClientStatusThread) first.
    static void Init(Napi::Env env);
};

}  // namespace kqjs
