// Entry of the add-on: registers module jsKQ, builds every script class in a fixed order,
// then puts the factory functions on the exports.

#include "kqUint64.h"

namespace {

Napi::Object registerModule(Napi::Env env, Napi::Object exports) {
    kqjs::KqUint64::Init(env);

    exports.Set("kqUint64", Napi::Function::New(env, kqjs::KqUint64::Factory, "kqUint64"));
    return exports;
}

}  // namespace

NODE_API_MODULE(jsKQ, registerModule)
