#include "scriptClass.h"

#include <deque>
#include <new>

namespace kqjs {

struct KeptMemory {
    napi_ref object = nullptr;  // weak: empty once the collector has cleared the object; null in a free entry
    void* memory = nullptr;
    void (*release)(void*) = nullptr;
    int64_t bytes = 0;  // reported to the engine
};

namespace {

struct ClassSlot {
    Napi::FunctionReference constructor;
    Napi::FunctionReference maker;             // a class written in script code: makes its objects
    Napi::FunctionReference installAccessors;  // gives an instance the class's accessors
    const napi_type_tag* tag = nullptr;
};

// Memory kept until its script object is collected (keepUntilCollected), with the weak
// reference that tells. Each call that keeps memory looks at one entry, every second one in
// turn (faster than the list grows, so the look comes round to every entry); when its
// object is gone, a collection has run since, and a sweep frees every entry the collector
// has cleared. Entries stay in place (a deque), free ones reused.
class KeptMemoryList {
public:
    KeptMemoryList() = default;
    KeptMemoryList(const KeptMemoryList&) = delete;
    KeptMemoryList& operator=(const KeptMemoryList&) = delete;
    ~KeptMemoryList() {
        // The environment is going away: every object with it.
        for (KeptMemory& entry : entries) {
            if (!entry.object) continue;
            entry.release(entry.memory);
            napi_delete_reference(env, entry.object);
        }
    }

    KeptMemory* add(napi_env addTo, napi_value object, void* memory, void (*release)(void*), int64_t bytes) {
        env = addTo;
        if (nextCollected()) sweep();
        napi_ref weak;
        if (napi_create_reference(env, object, 0, &weak) != napi_ok) {
            release(memory);
            throw Napi::Error::New(env);
        }
        KeptMemory* entry = nullptr;
        if (freeSlots.empty()) {
            entry = &entries.emplace_back();
        } else {
            entry = &entries[freeSlots.back()];
            freeSlots.pop_back();
        }
        *entry = {weak, memory, release, 0};
        report(*entry, bytes);
        return entry;
    }

    // Reports the memory an entry holds now; memory of less than a kilobyte is not worth it.
    void report(KeptMemory& entry, int64_t bytes) {
        if (bytes < 1024 && entry.bytes == 0) return;
        int64_t total = 0;
        if (napi_adjust_external_memory(env, bytes - entry.bytes, &total) == napi_ok) entry.bytes = bytes;
    }

private:
    bool nextCollected() {
        if (entries.empty()) return false;
        next += 2;
        if (next >= entries.size()) next = next % 2 == 0 ? 1 : 0;  // then the other half
        if (next >= entries.size()) next = 0;
        return entries[next].object && collected(entries[next]);
    }

    bool collected(const KeptMemory& entry) const {
        napi_value object = nullptr;
        return napi_get_reference_value(env, entry.object, &object) == napi_ok && !object;
    }

    void sweep() {
        napi_handle_scope scope;
        if (napi_open_handle_scope(env, &scope) != napi_ok) return;
        for (size_t slot = 0; slot < entries.size(); ++slot) {
            KeptMemory& entry = entries[slot];
            if (!entry.object || !collected(entry)) continue;
            report(entry, 0);
            entry.release(entry.memory);
            napi_delete_reference(env, entry.object);
            entry = {};
            freeSlots.push_back(slot);
        }
        napi_close_handle_scope(env, scope);
    }

    napi_env env = nullptr;
    std::deque<KeptMemory> entries;
    std::vector<size_t> freeSlots;
    size_t next = 0;  // the entry looked at last
};

struct AddonData {
    std::array<ClassSlot, size_t(ClassId::count)> classes;
    Napi::FunctionReference makeInstaller;
    Napi::FunctionReference hold, heldBy, replaceHeld, newBytes;  // holderSource
    // The wrapper that the newest construction gave its object (see takeConstructed).
    Wrapped* constructed = nullptr;
    KeptMemoryList kept;
};

// Gives an object accessors one Object.defineProperty at a time, with the descriptors made
// once per class: about twice as fast as one Object.defineProperties, which collects the
// descriptor object's keys anew at every call. Object.defineProperty is taken when the
// add-on loads, so a script that replaces it later changes nothing.
constexpr char installerMakerSource[] = R"((function (names, descriptors) {
    'use strict';
    const define = Object.defineProperty;
    const count = names.length;
    return function installAccessors(object) {
        for (let i = 0; i < count; i++) define(object, names[i], descriptors[i]);
    };
}))";

// What script objects hold for the add-on, invisibly to scripts: a private field, given to any
// object through a class whose base constructor returns the object it is given. Buffers are
// made here, by script code, which throws RangeError when their memory cannot be had (one
// made through Node-API would end the process).
constexpr char holderSource[] = R"((function () {
    'use strict';
    const Bytes = ArrayBuffer;
    class Given {
        constructor(object) { return object; }
    }
    class Holder extends Given {
        #held;
        constructor(object, held) {
            super(object);
            this.#held = held;
        }
        static heldBy(object) { return object.#held; }
        static replace(object, held) { object.#held = held; }
    }
    return {
        hold(object, held) { new Holder(object, held); },
        heldBy: Holder.heldBy,
        replace: Holder.replace,
        newBytes(size) { return new Bytes(size); },
    };
}))";

AddonData& addonData(Napi::Env env) {
    AddonData* data = env.GetInstanceData<AddonData>();
    if (data) return *data;
    data = new AddonData;
    env.SetInstanceData(data);
    data->makeInstaller = Napi::Persistent(runScript(env, installerMakerSource).As<Napi::Function>());
    const Napi::Object holder = runScript(env, holderSource).As<Napi::Function>().Call({}).As<Napi::Object>();
    for (auto [name, function] : {std::pair{"hold", &data->hold}, {"heldBy", &data->heldBy},
                                   {"replace", &data->replaceHeld}, {"newBytes", &data->newBytes}})
        *function = Napi::Persistent(holder.Get(name).As<Napi::Function>());
    return *data;
}

void check(Napi::Env env, napi_status status) {
    if (status != napi_ok) throw Napi::Error::New(env);
}

Napi::Value rawFunction(Napi::Env env, const char* name, napi_callback cb, void* data) {
    napi_value fn;
    check(env, napi_create_function(env, name, NAPI_AUTO_LENGTH, cb, data, &fn));
    return Napi::Value(env, fn);
}

void finalizeWrapped(napi_env, void* data, void*) {
    delete static_cast<Wrapped*>(data);
}

}  // namespace

Napi::Function defineClass(Napi::Env env, const ClassSpec& spec) {
    std::vector<napi_property_descriptor> methods;
    methods.reserve(spec.methods.size());
    for (const MethodSpec& m : spec.methods)
        methods.push_back({m.name, nullptr, m.callback, nullptr, nullptr, nullptr, napi_default_method, nullptr});

    napi_value ctor;
    check(env, napi_define_class(env, spec.name, NAPI_AUTO_LENGTH, spec.constructor, nullptr,
                                 methods.size(), methods.data(), &ctor));

    // One getter and setter function per accessor and class, and one installer per class
    // that gives each instance all of them.
    AddonData& data = addonData(env);
    Napi::Array names = Napi::Array::New(env, spec.accessors.size());
    Napi::Array descriptors = Napi::Array::New(env, spec.accessors.size());
    for (uint32_t i = 0; i < spec.accessors.size(); ++i) {
        const AccessorSpec& a = spec.accessors[i];
        Napi::Object d = Napi::Object::New(env);
        d.Set("get", rawFunction(env, a.name, a.getter, a.data));
        if (a.setter) d.Set("set", rawFunction(env, a.name, a.setter, a.data));
        d.Set("enumerable", true);
        d.Set("configurable", true);
        names.Set(i, Napi::String::New(env, a.name));
        descriptors.Set(i, d);
    }

    ClassSlot& slot = data.classes[size_t(spec.id)];
    slot.constructor = Napi::Persistent(Napi::Function(env, ctor));
    slot.installAccessors.Reset();
    if (!spec.accessors.empty())
        slot.installAccessors = Napi::Persistent(data.makeInstaller.Call({names, descriptors}).As<Napi::Function>());
    slot.tag = spec.tag;
    return Napi::Function(env, ctor);
}

Napi::Function constructorOf(Napi::Env env, ClassId id) {
    return addonData(env).classes[size_t(id)].constructor.Value();
}

void keepScriptClass(Napi::Env env, ClassId id, Napi::Function constructor, Napi::Function maker) {
    ClassSlot& slot = addonData(env).classes[size_t(id)];
    slot.constructor = Napi::Persistent(constructor);
    slot.maker.Reset();
    if (!maker.IsEmpty()) slot.maker = Napi::Persistent(maker);
}

Napi::Function makerOf(Napi::Env env, ClassId id) { return addonData(env).classes[size_t(id)].maker.Value(); }

Napi::Value runScript(Napi::Env env, const char* source) {
    napi_value result;
    if (napi_run_script(env, Napi::String::New(env, source), &result) != napi_ok) throw Napi::Error::New(env);
    return Napi::Value(env, result);
}

void wrapInstance(Napi::Env env, ClassId id, Napi::Object receiver, Wrapped* native) {
    AddonData& data = addonData(env);
    ClassSlot& slot = data.classes[size_t(id)];
    napi_status status = napi_wrap(env, receiver, native, finalizeWrapped, nullptr, nullptr);
    if (status != napi_ok) {
        delete native;
        throw Napi::Error::New(env);
    }
    check(env, napi_type_tag_object(env, receiver, slot.tag));
    if (!slot.installAccessors.IsEmpty()) slot.installAccessors.Call({receiver});
    data.constructed = native;
}

KeptMemory* keepUntilCollected(napi_env env, napi_value object, void* memory, void (*release)(void*), int64_t bytes) {
    return addonData(Napi::Env(env)).kept.add(env, object, memory, release, bytes);
}

void reportKeptBytes(napi_env env, KeptMemory* kept, int64_t bytes) {
    addonData(Napi::Env(env)).kept.report(*kept, bytes);
}

void holdInScript(Napi::Env env, Napi::Object holder, Napi::Value held) { addonData(env).hold.Call({holder, held}); }

void replaceHeld(Napi::Env env, Napi::Object holder, Napi::Value held) {
    addonData(env).replaceHeld.Call({holder, held});
}

Napi::Value heldBy(Napi::Env env, Napi::Object holder) { return addonData(env).heldBy.Call({holder}); }

Napi::ArrayBuffer newBytes(Napi::Env env, size_t size) {
    try {
        return addonData(env).newBytes.Call({Napi::Number::New(env, double(size))}).As<Napi::ArrayBuffer>();
    } catch (const Napi::Error&) {
        throw std::bad_alloc();
    }
}

void throwInScript(napi_env env) noexcept {
    try {
        napi_value error = nullptr;
        try {
            throw;
        } catch (const Napi::Error& e) {
            error = e.Value();
        } catch (const std::bad_alloc&) {
            error = Napi::Error::New(env, "out of memory").Value();
        } catch (const std::exception& e) {
            error = Napi::Error::New(env, e.what()).Value();
        } catch (...) {
            error = Napi::Error::New(env, "a native call failed").Value();
        }
        bool pending = false;
        if (napi_is_exception_pending(env, &pending) != napi_ok || pending) return;
        napi_throw(env, error);  // refused only when the environment is going away
    } catch (...) {
        // Even the error could not be made: the environment is going away.
    }
}

bool scriptCanRun(napi_env env) noexcept {
    // A call that the engine refuses while the environment is going away or a script
    // exception is pending, and that has no effect otherwise.
    napi_value undefined;
    bool equal = false;
    return napi_get_undefined(env, &undefined) == napi_ok &&
           napi_strict_equals(env, undefined, undefined, &equal) == napi_ok;
}

Wrapped* takeConstructed(Napi::Env env) { return std::exchange(addonData(env).constructed, nullptr); }

bool hasTag(Napi::Env env, napi_value value, const napi_type_tag& tag) {
    napi_valuetype type;
    if (napi_typeof(env, value, &type) != napi_ok) return false;
    if (type != napi_object && type != napi_function) return false;
    bool tagged = false;
    return napi_check_object_type_tag(env, value, &tag, &tagged) == napi_ok && tagged;
}

Wrapped* findWrapped(Napi::Env env, napi_value value, const napi_type_tag& tag) {
    if (!hasTag(env, value, tag)) return nullptr;
    void* native = nullptr;
    if (napi_unwrap(env, value, &native) != napi_ok) return nullptr;
    return static_cast<Wrapped*>(native);
}

}  // namespace kqjs
