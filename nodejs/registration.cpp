/*
 * Loading the add-on initialises each script class, puts the constant objects on the exports, and
 * then exports seven factory functions. Each factory is wrapped through callback and made with
 * napi_create_function. All classes are initialised before any factory function exists.
 */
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

    // A failed creation throws instead of leaving the export unset.
    const auto exportFunction = [&](const char* name, napi_callback factory) {
        napi_value function;
        if (napi_create_function(env, name, NAPI_AUTO_LENGTH, factory, nullptr, &function) != napi_ok)
            throw Napi::Error::New(env);
        exports.Set(name, function);
    };
    exportFunction("_kqTCP", callback<newByFactory<Tcp>>);
    // _kqTCP and createTCP are two separate function objects that run the same factory.
    exportFunction("createTCP", callback<newByFactory<Tcp>>);
    exportFunction("createUserSettings", callback<UserSettings::Factory>);
    exportFunction("createKQJob", callback<newByFactory<KqJob>>);
    exportFunction("datafiles", callback<newByFactory<DataFiles>>);
    exportFunction("kqGlobal", callback<newByFactory<KQGlobal>>);
    exportFunction("kqUint64", callback<KqUint64::Factory>);
    return exports;
}

}  // namespace kqjs
