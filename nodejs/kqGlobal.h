#pragma once
// KQGlobal: the farm-wide constants for scripts (module export `kqGlobal`), an object
// without methods.

#include "scriptClass.h"

namespace kqjs {

struct KQGlobal : Wrapped {
    static constexpr ClassId classId = ClassId::kqGlobal;
    static constexpr napi_type_tag tag = {0xf44f'1d61'e900'b06bULL, 0x7eea'c5b9'0848'80c7ULL};

    static void Init(Napi::Env env);
    // The module export kqGlobal: a new KQGlobal made with the call's first argument.
    static Napi::Value Factory(const Napi::CallbackInfo& info);
};

}  // namespace kqjs
