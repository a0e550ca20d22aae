#pragma once
// TCP: a script's handle on the farm server. Each object owns one connection object; its
// methods are checked bridges to the connection's requests, and its properties are views
// on the lists the connection holds.

#include "scriptClass.h"

#include "kqTcpClient.h"

#include <utility>

namespace kqjs {

struct Tcp : Wrapped {
    static constexpr ClassId classId = ClassId::tcp;
    static constexpr napi_type_tag tag = {0x5f5f'7463'705f'5f6bULL, 0x7154'4350'5f63'6f6eULL};

    // A new connection, kept with `self`, this wrapper's script object: freed as soon as the
    // collector finds the object unreachable (keepUntilCollected).
    Tcp(Napi::Env env, Napi::Object self, const _kqString8_allSize<50>& senderName);

    // Tells the engine how much native memory the connection holds now: several megabytes
    // that the engine would not see otherwise, so that dropped connections get collected.
    void reportMemory();

    static void Init(Napi::Env env);

private:
    napi_env env;
    std::pair<_KQN_TcpClient*, KeptMemory*> kept;

public:
    _KQN_TcpClient& connection;
};

}  // namespace kqjs
