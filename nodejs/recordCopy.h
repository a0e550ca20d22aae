#pragma once
// The data-file classes hold copies: a statistics or client-group object keeps its own
// model or record inside its wrapper, so that nothing it shows can change under it or go
// away before it. `RecordCopy<Payload>` is that wrapper: the payload is the object's own
// record (RecordObject::own, which frees it once the collector finds the object unreachable)
// and the property engine reads it as such.

#include "recordObject.h"
#include "recordProperties.h"

#include <cstddef>

namespace kqjs {

template <class Payload>
struct RecordCopy : RecordObject {
    // Every object holds its payload from construction on; these texts are never shown.
    static constexpr const char* noRecordText = "this object holds no record";
    static constexpr const char* staleText = noRecordText;

    static void onConstruct(Napi::Env env, Napi::Object self, RecordObject& object) {
        auto& copy = static_cast<RecordCopy&>(object);
        copy.payload = &copy.own(env, self, std::make_unique<Payload>());
    }

    Payload* payload = nullptr;  // the object's own record (RecordObject::own)
};

// A property that shows a field of the payload and takes no value.
constexpr PropertyRow readOnlyField(const char* name, FieldKind kind, size_t offset, uint16_t capacity = 0) {
    return {name, kind, uint32_t(offset), capacity, Accepts::readOnly};
}

// The payload of a method's receiver of class T.
template <class T>
auto& payloadOf(const Napi::CallbackInfo& info) {
    return *receiver<T>(info).payload;
}

// After a load: tells the engine how many bytes the receiver's payload holds now, with what
// its lists hold beside it.
template <class T>
void reportPayloadBytes(const Napi::CallbackInfo& info, size_t listBytes) {
    T& self = receiver<T>(info);
    reportKeptBytes(info.Env(), self.keptRecord, int64_t(sizeof(*self.payload) + listBytes));
}

// Copy form: a new object of class T holding a copy of the payload.
template <class T, class Payload>
Napi::Object newCopy(Napi::Env env, const Payload& payload) {
    auto [object, native] = newInstance<T>(env);
    *native->payload = payload;
    return object;
}

// Registers class T: a wrapper with its payload, the methods and the accessors given.
template <class T>
void defineCopyClass(Napi::Env env, const char* name, std::vector<MethodSpec> methods,
                     std::vector<AccessorSpec> accessors = {}) {
    defineClass(env, {T::classId, name, constructRecordObject<T>, &T::tag, std::move(methods), std::move(accessors)});
}

}  // namespace kqjs
