#include "registration.h"

#include "clientList.h"
#include "constantObjects.h"
#include "dataFiles.h"
#include "kqGlobal.h"
#include "kqJob.h"
#include "kqUint64.h"
#include "tcp.h"
#include "user.h"

namespace kqjs {

Napi::Object registerModule(Napi::Env env, Napi::Object exports) {
    KqJob::Init(env);
    Tcp::Init(env);
    User::Init(env);
    ClientList::Init(env);
    DataFiles::Init(env);
    KQGlobal::Init(env);
    KqUint64::Init(env);
    exportConstants(env, exports);

    const auto exportFunction = [&](const char* name, Napi::Function::Callback factory) {
        exports.Set(name, Napi::Function::New(env, factory, name));
    };
    exportFunction("_kqTCP", newByFactory<Tcp>);
    exportFunction("createTCP", newByFactory<Tcp>);
    exportFunction("createUserSettings", UserSettings::Factory);
    exportFunction("createKQJob", newByFactory<KqJob>);
    exportFunction("datafiles", newByFactory<DataFiles>);
    exportFunction("kqGlobal", newByFactory<KQGlobal>);
    exportFunction("kqUint64", KqUint64::Factory);
    return exports;
}

}  // namespace kqjs
