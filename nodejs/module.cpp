// Entry of the add-on: registers module jsKQ.

#include "registration.h"
#include "scriptClass.h"

namespace {

napi_value registerJsKQ(napi_env env, napi_value exports) {
    return kqjs::guardedCall(env, [&]() -> napi_value {
        return kqjs::registerModule(Napi::Env(env), Napi::Object(env, exports));
    });
}

}  // namespace

NAPI_MODULE(jsKQ, registerJsKQ)
