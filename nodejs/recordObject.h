#pragma once
// The native side of every script class over a farm record (JobBasics, SettingsOnly,
// JobMinInfo, RenderAppBasic and the classes built on them): the address of the record
// shown, and what keeps that address valid. A record is either owned by the object, or
// lives in memory that another script object owns (a connection's job list, a job
// record); the object then holds that owner, and when the memory belongs to a list that
// a request can replace, it carries the list's generation and refuses access once the
// list has moved on.

#include "scriptClass.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <tuple>
#include <type_traits>

namespace kqjs {

// The generation of a list at the time a view was taken from it.
struct ListStamp {
    const void* list = nullptr;
    uint64_t (*generationOf)(const void* list) = nullptr;
    uint64_t generation = 0;

    template <class List>
    static ListStamp of(const List& list) {
        return {&list, [](const void* l) { return static_cast<const List*>(l)->generation(); }, list.generation()};
    }

    bool stale() const { return list && generationOf(list) != generation; }
};

struct RecordObject : Wrapped {
    // What a construct call gives a new object besides its wrapper: nothing, for most classes.
    static void onConstruct(Napi::Env, Napi::Object, RecordObject&) {}

    // The record, or an Error naming the class: none held (an object made by calling the
    // class's constructor) or one whose list was replaced since. A live view (the client
    // list's) has a current of its own, which finds its record anew and gives null where
    // the list has nothing now: its properties then read undefined.
    template <class T>
    std::byte* current(Napi::Env env) {
        if (!record) throw Napi::Error::New(env, T::noRecordText);
        if (stamp.stale()) throw Napi::Error::New(env, T::staleText);
        return record;
    }

    // Takes the record into the keeping of `self`, this wrapper's script object: freed as soon
    // as the collector finds the object unreachable (keepUntilCollected). A record of less
    // than a kilobyte with nothing of its own on the heap goes with the wrapper instead, in
    // the object's finalizer: keeping it apart would cost its object a tenth more time to
    // make, for memory no larger than the wrapper's own share of the engine's bookkeeping.
    template <class Record>
    Record& own(Napi::Env env, Napi::Object self, std::unique_ptr<Record> owned) {
        Record* kept = owned.get();
        if constexpr (sizeof(Record) < 1024 && std::is_trivially_destructible_v<Record>) {
            ownSmall = {owned.release(), [](void* small) { delete static_cast<Record*>(small); }};
        } else {
            std::tie(kept, keptRecord) = keepUntilCollected(env, self, std::move(owned));
        }
        record = reinterpret_cast<std::byte*>(kept);
        return *kept;
    }

    // Shows memory of another script object's record: `self`, this wrapper's script object,
    // holds that object alive.
    void view(Napi::Env env, Napi::Object self, std::byte* shown, Napi::Object holder, const ListStamp& listStamp = {}) {
        holdOwner(env, self, holder);
        record = shown;
        stamp = listStamp;
    }

    std::byte* record = nullptr;
    ListStamp stamp;
    KeptMemory* keptRecord = nullptr;  // an owned record's entry, for reportKeptBytes

private:
    std::unique_ptr<void, void (*)(void*)> ownSmall{nullptr, [](void*) {}};
};

// The script constructor of a record class: a construct call wraps its receiver with a new
// T (no record, unless T::onConstruct then gives it one); a plain call makes a new object through
// the kept constructor.
template <class T>
napi_value constructRecordObject(napi_env env, napi_callback_info cbinfo) {
    return guardedCall(env, [&]() -> napi_value {
        napi_value self, newTarget;
        size_t argc = 0;
        if (napi_get_cb_info(env, cbinfo, &argc, nullptr, &self, nullptr) != napi_ok ||
            napi_get_new_target(env, cbinfo, &newTarget) != napi_ok)
            throw Napi::Error::New(env);
        if (!newTarget) return newInstance<T>(env).first;
        T* native = new T;
        wrapInstance(env, T::classId, Napi::Object(env, self), native);
        T::onConstruct(env, Napi::Object(env, self), *native);
        return self;
    });
}

// A new object of class T showing `record`: memory that `holder` owns and the object keeps
// alive, of the list `stamp` names (if any). The caller takes the record and the stamp
// together, before the object is made.
template <class T>
Napi::Object newView(Napi::Env env, typename T::Record& record, Napi::Object holder, const ListStamp& stamp = {}) {
    auto [object, native] = newInstance<T>(env);
    native->view(env, object, reinterpret_cast<std::byte*>(&record), holder, stamp);
    return object;
}

// The receiver's record, for a method body of class T.
template <class T>
std::byte* recordOf(const Napi::CallbackInfo& info) {
    return receiver<T>(info).template current<T>(info.Env());
}

}  // namespace kqjs
