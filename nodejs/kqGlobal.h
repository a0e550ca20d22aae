#pragma once
// KQGlobal: the farm-wide vocabulary for scripts: client commands, kinds of execute jobs,
// log levels, client status values and disable reasons, plug-in return codes. No methods.

#include "scriptClass.h"

namespace kqjs {

struct KQGlobal : Wrapped {
    static constexpr ClassId classId = ClassId::kqGlobal;
    static constexpr napi_type_tag tag = {0x5f5f'6b71'676c'6f62ULL, 0x616c'5f5f'6b71'476cULL};

    static void Init(Napi::Env env);
};

}  // namespace kqjs
