#pragma once
// The frame every script class follows: a native wrapper owned by its script object,
// a type tag that marks the class (invisible to scripts), prototype methods that check
// their receiver, and accessors set on each instance as own, enumerable properties.

#include <napi.h>

#include <array>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <utility>
#include <vector>

namespace kqjs {

// Every script class of the add-on, in registration order.
enum class ClassId {
    renderAppBasic, jobMinInfo, jobBasics, settingsOnly, jobList, jobSend, kqJob,
    tcp, userSettings, user,
    clientStatusThread, clientStatus, clientList,
    clientGroupList, clientGroup, singleStat, singleStatDay, dailyStatsData, statsSaveData, statsSaveDataLS,
    clientStatsData, clientStatsDay, clientStatsDayData, clientStatsDayDataHourly, clientStatsDayDataJobthread,
    clientStatsDayDataHourlyJobThread, frameStat, frameStatJob, frameStatPart, statsType, statsRenderTime,
    statsRenderTimeProject, statsRenderTimeLayer, dataFiles,
    kqGlobal, kqUint64, count
};

// Base of every native wrapper: deleted when the engine collects its script object.
struct Wrapped {
    virtual ~Wrapped() = default;
};

struct MethodSpec {
    const char* name;
    napi_callback callback;
};

struct AccessorSpec {
    const char* name;
    napi_callback getter;
    napi_callback setter;  // null for read-only properties
    void* data = nullptr;  // handed to both callbacks (the row of a property table)
};

struct ClassSpec {
    ClassId id;
    const char* name;
    napi_callback constructor;
    const napi_type_tag* tag;
    std::vector<MethodSpec> methods;
    std::vector<AccessorSpec> accessors;
};

// Registers a class: its constructor function and the accessor descriptors that each new
// instance receives are kept per environment. Registering again replaces both.
Napi::Function defineClass(Napi::Env env, const ClassSpec& spec);

// The constructor function kept for a class.
Napi::Function constructorOf(Napi::Env env, ClassId id);

// A class written in script code (see clientStatsDays.js) keeps its constructor like any
// other, and the function through which native code makes its objects, if it has one.
void keepScriptClass(Napi::Env env, ClassId id, Napi::Function constructor, Napi::Function maker = {});
Napi::Function makerOf(Napi::Env env, ClassId id);

// The value of a script compiled from `source`.
Napi::Value runScript(Napi::Env env, const char* source);

// A module export or factory method: a new object of class T made through its kept
// constructor with the call's first argument (undefined without one).
template <class T>
Napi::Value newByFactory(const Napi::CallbackInfo& info) {
    return constructorOf(info.Env(), T::classId).New({info[0]});
}

// Gives a freshly constructed receiver its native wrapper, its type tag and its accessors.
void wrapInstance(Napi::Env env, ClassId id, Napi::Object receiver, Wrapped* native);

// The native wrapper of an object of the class with this tag, or null for any other value.
Wrapped* findWrapped(Napi::Env env, napi_value value, const napi_type_tag& tag);

bool hasTag(Napi::Env env, napi_value value, const napi_type_tag& tag);

// The wrapper that the newest wrapInstance gave its object, once: a construction through
// the kept constructor hands it to its caller without looking it up again.
Wrapped* takeConstructed(Napi::Env env);

// A new object of class T (a wrapper with `classId` and `tag`) made through the kept
// constructor, with its wrapper. A constructor that throws passes its exception on.
template <class T>
std::pair<Napi::Object, T*> newInstance(Napi::Env env, const std::initializer_list<napi_value>& args = {}) {
    takeConstructed(env);
    Napi::Object object = constructorOf(env, T::classId).New(args);
    Wrapped* native = takeConstructed(env);
    if (!native) throw Napi::Error::New(env, "the class's constructor gave no object of its class");
    return {object, static_cast<T*>(native)};
}

// The script constructor of a class whose wrapper takes nothing from the call: a construct
// call wraps its receiver with a new T; a plain call makes a new object through the kept
// constructor.
template <class T>
napi_value constructWrapper(const Napi::CallbackInfo& info) {
    if (!info.IsConstructCall()) return newInstance<T>(info.Env()).first;
    wrapInstance(info.Env(), T::classId, info.This().As<Napi::Object>(), new T);
    return info.This();
}

// Native memory that one script object alone owns, given back as soon as the garbage
// collector has found the object unreachable: Node.js runs a wrapper's finalizer only when
// the event loop turns, which a script of blocking add-on calls reaches only at its end.
// The memory is listed with a weak reference to its object; an add-on call that keeps memory
// this way after a collection frees what the collector has cleared (about one sweep per
// collection). Its size (from a kilobyte on) is reported to the engine meanwhile, so that
// the engine collects in time. Nothing may point into the memory from
// outside the object but views that hold the object (holdOwner), and the object's wrapper
// must not touch it in its destructor: the wrapper outlives it.
struct KeptMemory;
KeptMemory* keepUntilCollected(napi_env env, napi_value object, void* memory, void (*release)(void*), int64_t bytes);

template <class T>
std::pair<T*, KeptMemory*> keepUntilCollected(napi_env env, napi_value object, std::unique_ptr<T> owned) {
    T* kept = owned.release();  // freed by the list from here on, also when keeping fails
    KeptMemory* entry = keepUntilCollected(
        env, object, kept, [](void* memory) { delete static_cast<T*>(memory); }, int64_t(sizeof(T)));
    return {kept, entry};
}

// Tells the engine that kept memory (above) holds `bytes` now: memory that grows after it
// was kept (a statistics model that loaded a file). Only while its object is reachable.
void reportKeptBytes(napi_env env, KeptMemory* kept, int64_t bytes);

// What a script object holds for the add-on, invisibly to scripts (a private field): the
// held value lives at least as long as its holder, and the engine collects both together
// once nothing else reaches them, in the middle of a script. Given once to each holder;
// replaceHeld changes it.
void holdInScript(Napi::Env env, Napi::Object holder, Napi::Value held);
void replaceHeld(Napi::Env env, Napi::Object holder, Napi::Value held);
Napi::Value heldBy(Napi::Env env, Napi::Object holder);

// A new ArrayBuffer of `size` zeroed bytes, which the engine allocates and frees by itself
// (its bytes never move); std::bad_alloc when the memory cannot be had.
Napi::ArrayBuffer newBytes(Napi::Env env, size_t size);

// A view's hold on the script object that owns the native data the view points into: the
// owner cannot be collected while the view lives, and goes with it. Views never point the
// other way, so no cycle keeps either alive. (A reference from native code would keep the
// owner until the view's finalizer, which waits for the event loop to turn.)
inline void holdOwner(Napi::Env env, Napi::Object view, Napi::Object owner) { holdInScript(env, view, owner); }

// The owner that the receiver of a view's method holds.
inline Napi::Object receiverOwner(const Napi::CallbackInfo& info) {
    return heldBy(info.Env(), info.This().As<Napi::Object>()).As<Napi::Object>();
}

// The wrapper of an object of class T; any other value throws the engine's TypeError text.
template <class T>
T& unwrapped(napi_env env, napi_value value) {
    Wrapped* found = findWrapped(env, value, T::tag);
    if (!found) throw Napi::TypeError::New(env, "Illegal invocation");
    return *static_cast<T*>(found);
}

// The receiver's wrapper; a receiver of another class throws the engine's TypeError text.
template <class T>
T& receiver(const Napi::CallbackInfo& info) {
    return unwrapped<T>(info.Env(), info.This());
}

// The native side of a class whose objects show what another script object owns (a
// connection's job, user or client list): what is shown, null in an object made by calling
// the class's constructor. The script object holds the owner (holdOwner).
template <class Shown>
struct ViewOf : Wrapped {
    Shown* shown = nullptr;
};

// A new object of class T (a ViewOf) showing `shown`, which `owner` owns.
template <class T, class Shown>
Napi::Object newViewOf(Napi::Env env, Shown& shown, Napi::Object owner) {
    auto [object, native] = newInstance<T>(env);
    native->shown = &shown;
    holdOwner(env, object, owner);
    return object;
}

// The receiver of class T (a ViewOf); one that shows nothing throws T::nothingShownText.
template <class T>
T& viewReceiver(const Napi::CallbackInfo& info) {
    T& self = receiver<T>(info);
    if (!self.shown) throw Napi::Error::New(info.Env(), T::nothingShownText);
    return self;
}

// Hands the failure being handled to the script as its exception, where the script can
// still take one. Nothing escapes: in an environment that is going away (a worker being
// terminated, or one whose script called process.exit) every call into the engine fails,
// and the failure is then dropped, as no script is left to see it. A script exception
// already pending is left as it is.
void throwInScript(napi_env env) noexcept;

// Whether the engine takes calls in this environment: false once it is going away, or while
// a script exception is pending. A callback that comes back from a long wait (a server
// request) asks before it touches the environment again.
bool scriptCanRun(napi_env env) noexcept;

// Runs a callback body, turning C++ exceptions into script exceptions.
template <class Body>
napi_value guardedCall(napi_env env, Body body) noexcept {
    try {
        return body();
    } catch (...) {
        throwInScript(env);
    }
    return nullptr;
}

template <class Body>
napi_value guarded(napi_env env, napi_callback_info cbinfo, Body body) {
    return guardedCall(env, [&]() -> napi_value {
        Napi::CallbackInfo info(env, cbinfo);
        return body(info);
    });
}

// Adapts `f(const Napi::CallbackInfo&)`, returning a napi_value or a Napi::Value, to a raw
// Node-API callback.
template <auto Fn>
napi_value callback(napi_env env, napi_callback_info cbinfo) {
    return guarded(env, cbinfo, Fn);
}

}  // namespace kqjs
