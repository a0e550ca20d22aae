// Entry of the add-on: registers module jsKQ, builds every script class in a fixed order,
// then puts the factory functions on the exports.

#include "kqUint64.h"
#include "tcp.h"
#include "user.h"

namespace {

Napi::Object registerModule(Napi::Env env, Napi::Object exports) {
    kqjs::Tcp::Init(env);
    kqjs::User::Init(env);
    kqjs::KqUint64::Init(env);

    const auto exportFunction = [&](const char* name, Napi::Function::Callback factory) {
        exports.Set(name, Napi::Function::New(env, factory, name));
    };
    exportFunction("_kqTCP", kqjs::Tcp::Factory);
    exportFunction("createTCP", kqjs::Tcp::Factory);
    exportFunction("createUserSettings", kqjs::UserSettings::Factory);
    exportFunction("kqUint64", kqjs::KqUint64::Factory);
    return exports;
}

}  // namespace

NODE_API_MODULE(jsKQ, registerModule)
