#pragma once
// TCP: a script's handle on the farm server. Each object owns one connection object; its
// methods are checked bridges to the connection's requests, and its properties are views
// on the lists the connection holds.

#include "scriptClass.h"

#include "kqTcpClient.h"

namespace kqjs {

struct Tcp : Wrapped {
    static constexpr ClassId classId = ClassId::tcp;
    static constexpr napi_type_tag tag = {0x5f5f'7463'705f'5f6bULL, 0x7154'4350'5f63'6f6eULL};

    Tcp(Napi::Env env, const _kqString8_allSize<50>& senderName);

    // Tells the engine how much native memory the connection holds now: several megabytes
    // that the engine would not see otherwise, so that dropped connections get collected.
    void reportMemory();

    static void Init(Napi::Env env);

    _KQN_TcpClient connection;

private:
    napi_env env;
    ReportedMemory memory;
};

}  // namespace kqjs
