#include "scriptClass.h"

namespace kqjs {
namespace {

struct ClassSlot {
    Napi::FunctionReference constructor;
    Napi::ObjectReference accessorDescriptors;  // handed to Object.defineProperties
    const napi_type_tag* tag = nullptr;
};

struct AddonData {
    std::array<ClassSlot, size_t(ClassId::count)> classes;
    Napi::FunctionReference defineProperties;
    // The wrapper that the newest construction gave its object (see takeConstructed).
    Wrapped* constructed = nullptr;
};

AddonData& addonData(Napi::Env env) {
    AddonData* data = env.GetInstanceData<AddonData>();
    if (data) return *data;
    data = new AddonData;
    env.SetInstanceData(data);
    Napi::Object objectCtor = env.Global().Get("Object").As<Napi::Object>();
    data->defineProperties = Napi::Persistent(objectCtor.Get("defineProperties").As<Napi::Function>());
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

    // One getter and setter function per accessor and class; each instance receives them
    // through a single Object.defineProperties call.
    Napi::Object descriptors = Napi::Object::New(env);
    for (const AccessorSpec& a : spec.accessors) {
        Napi::Object d = Napi::Object::New(env);
        d.Set("get", rawFunction(env, a.name, a.getter, a.data));
        if (a.setter) d.Set("set", rawFunction(env, a.name, a.setter, a.data));
        d.Set("enumerable", true);
        d.Set("configurable", true);
        descriptors.Set(a.name, d);
    }

    ClassSlot& slot = addonData(env).classes[size_t(spec.id)];
    slot.constructor = Napi::Persistent(Napi::Function(env, ctor));
    slot.accessorDescriptors = Napi::Persistent(descriptors);
    slot.tag = spec.tag;
    return Napi::Function(env, ctor);
}

Napi::Function constructorOf(Napi::Env env, ClassId id) {
    return addonData(env).classes[size_t(id)].constructor.Value();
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
    if (!slot.accessorDescriptors.IsEmpty())
        data.defineProperties.Call({receiver, slot.accessorDescriptors.Value()});
    data.constructed = native;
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
