#pragma once
// The farm's render clients as a connection last received them: ClientList (the TCP
// property `clients`) for the whole list, ClientStatus for one entry (a render client or
// a cloud connector), ClientStatusThread for one job-thread slot of an entry.
//
// They are views into the client list of the TCP object's connection and copy nothing.
// Each holds its TCP object, so that the list outlives it. The list view reads the list
// as it stands at each call; an entry or slot view belongs to the answer it was taken
// from: a later clientGetList may put another client at its position, so the view
// refuses every access after one (take it anew).

#include "recordObject.h"

#include "kqTcpClient.h"

namespace kqjs {

struct ClientStatusThread : RecordObject {
    using Record = _ClientStatusThread;
    static constexpr ClassId classId = ClassId::clientStatusThread;
    static constexpr napi_type_tag tag = {0x9994'2597'73d5'7e6bULL, 0x64af'a13a'41cc'd51bULL};
    static constexpr const char* noRecordText = "this ClientStatusThread has no job-thread slot";
    static constexpr const char* staleText =
        "this ClientStatusThread is stale: the client list was fetched again since; take it anew";

    static void Init(Napi::Env env);
};

struct ClientStatus : RecordObject {
    static constexpr ClassId classId = ClassId::clientStatus;
    static constexpr napi_type_tag tag = {0x556e'5295'5cb8'a403ULL, 0xe64d'a47b'9ebf'6710ULL};
    static constexpr const char* noRecordText = "this ClientStatus has no client entry";
    static constexpr const char* staleText =
        "this ClientStatus is stale: the client list was fetched again since; take it anew";

    // Registers ClientStatusThread first.
    static void Init(Napi::Env env);

    // The entry shown: its status record is the object's record; its kind (client or
    // cloud connector) tells which slots it has.
    const _ClientListEntry* entry = nullptr;
};

// Shows the client list of a connection, whose owner is the TCP object.
struct ClientList : ViewOf<_KQN_TcpClient> {
    static constexpr ClassId classId = ClassId::clientList;
    static constexpr napi_type_tag tag = {0xd7af'9324'6c7a'4ca9ULL, 0xa5a2'a08d'0ade'4840ULL};
    static constexpr const char* nothingShownText = "this ClientList has no client list";

    // Registers ClientStatus (and ClientStatusThread) first.
    static void Init(Napi::Env env);
};

}  // namespace kqjs
