#pragma once
// kqUint64: a farm job ID (unsigned 64 bits) carried as two unsigned 32-bit halves,
// since a script number cannot hold it exactly.

#include "scriptClass.h"

#include <QtGlobal>
#include <cstdint>
#include <vector>

namespace kqjs {

struct KqUint64 : Wrapped {
    static constexpr ClassId classId = ClassId::kqUint64;
    static constexpr napi_type_tag tag = {0x6b71'7569'6e74'3634ULL, 0x5f5f'6b71'7569'6e74ULL};

    uint32_t upper = 0;
    uint32_t lower = 0;

    uint64_t value() const { return (uint64_t(upper) << 32) | lower; }

    static void Init(Napi::Env env);

    // A new script object holding the value, made through the class's constructor.
    static Napi::Value NewInstance(Napi::Env env, uint64_t value);

    // The value of a job-ID argument: an object (else an Error with the method's text) that
    // is a kqUint64 (else the TypeError "argument is not a kqUint64!").
    static uint64_t argumentValue(Napi::Env env, Napi::Value argument, const char* expectsObject);

    // Appends the values of an array of kqUint64 objects, each once, where it first occurs
    // (a command for a job listed twice goes to it once); false at the first other element.
    // The list is in the connection's type of job IDs.
    static bool arrayToList(Napi::Env env, Napi::Array array, std::vector<quint64>& list);

    // The module export kqUint64(lower, upper).
    static Napi::Value Factory(const Napi::CallbackInfo& info);
};

}  // namespace kqjs
