#include "kqGlobal.h"

namespace kqjs {

void KQGlobal::Init(Napi::Env env) {
    defineClass(env, {classId, "KQGlobal", callback<constructWrapper<KQGlobal>>, &tag, {}, {}});
}

Napi::Value KQGlobal::Factory(const Napi::CallbackInfo& info) {
    return constructorOf(info.Env(), classId).New({info[0]});
}

}  // namespace kqjs
