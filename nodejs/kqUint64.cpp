/*
 * Implements the kqUint64 script class, which stores a 64-bit job ID as two 32-bit halves, and the
 * helpers that turn IDs into script objects and back. Scripts build one with kqUint64(lower,
 * upper) or new, read and write the halves through the lower and upper accessors, and get the
 * exact decimal value from toUint64Str. NewInstance, argumentValue and arrayToList serve native
 * callers that pass job IDs to or from scripts.
 */
#include "kqUint64.h"

#include "scriptValues.h"

#include <cmath>
#include <string>
#include <unordered_set>

namespace kqjs {
namespace {

constexpr double two63 = 9223372036854775808.0;

// Constructor arguments: ToNumber, truncated to a signed 64-bit integer, low 32 bits.
// NaN, infinities and magnitudes of 2^63 or more give 0.
uint32_t halfFromArgument(Napi::Value arg) {
    if (arg.IsUndefined()) return 0;
    double d = arg.ToNumber().DoubleValue();
    if (!std::isfinite(d) || std::fabs(d) >= two63) return 0;
    // Casting to int64_t first gives negatives their two's-complement bits: -1 becomes all ones,
    // so the half is 4294967295; 5e9 drops its bits above 32 and gives 705032704. The cast to
    // int64_t is defined only inside its range, hence the check above.
    return static_cast<uint32_t>(static_cast<uint64_t>(static_cast<int64_t>(d)));
}

napi_value construct(const Napi::CallbackInfo& info) {
    Napi::Env env = info.Env();
    if (!info.IsConstructCall())
        return constructorOf(env, KqUint64::classId).New({info[0], info[1]});

    auto* native = new KqUint64;
    // ToNumber can run script code such as valueOf and throw; until wrapInstance takes the native
    // object, this block has to free it itself.
    try {
        native->lower = halfFromArgument(info[0]);
        native->upper = halfFromArgument(info[1]);
    } catch (...) {
        delete native;
        throw;
    }
    wrapInstance(env, KqUint64::classId, info.This().As<Napi::Object>(), native);
    return info.This();
}

napi_value getLower(const Napi::CallbackInfo& info) {
    return Napi::Number::New(info.Env(), receiver<KqUint64>(info).lower);
}

napi_value getUpper(const Napi::CallbackInfo& info) {
    return Napi::Number::New(info.Env(), receiver<KqUint64>(info).upper);
}

// Setters take numbers only; anything else throws and keeps the half.
template <uint32_t KqUint64::*half>
napi_value setHalf(const Napi::CallbackInfo& info, const char* error) {
    KqUint64& self = receiver<KqUint64>(info);
    if (!info[0].IsNumber()) throw Napi::Error::New(info.Env(), error);
    self.*half = toUint32(info[0].As<Napi::Number>().DoubleValue());
    return info.Env().Undefined();
}

napi_value setLower(const Napi::CallbackInfo& info) {
    return setHalf<&KqUint64::lower>(info, "lower expects Number Lower part of unsigned int 64");
}

napi_value setUpper(const Napi::CallbackInfo& info) {
    return setHalf<&KqUint64::upper>(info, "upper expects Number Upper part of unsigned int 64");
}

napi_value toUint64Str(const Napi::CallbackInfo& info) {
    // std::to_string gives all 64 bits exactly, which a script Number cannot: upper 1 and lower 0
    // give "4294967296".
    return Napi::String::New(info.Env(), std::to_string(receiver<KqUint64>(info).value()));
}

}  // namespace

void KqUint64::Init(Napi::Env env) {
    defineClass(env, {
        classId, "kqUint64", callback<construct>, &tag,
        {{"toUint64Str", callback<toUint64Str>}},
        {{"lower", callback<getLower>, callback<setLower>},
         {"upper", callback<getUpper>, callback<setUpper>}},
    });
}

Napi::Value KqUint64::NewInstance(Napi::Env env, uint64_t value) {
    // Both halves travel as signed 32-bit integers holding the same 32 bits.
    auto lowerBits = static_cast<int32_t>(static_cast<uint32_t>(value));
    auto upperBits = static_cast<int32_t>(static_cast<uint32_t>(value >> 32));
    // The constructor reads each half back through halfFromArgument: a low half of 4294967295
    // travels as -1 and comes back as 4294967295.
    return constructorOf(env, classId)
        .New({Napi::Number::New(env, lowerBits), Napi::Number::New(env, upperBits)});
}

uint64_t KqUint64::argumentValue(Napi::Env env, Napi::Value argument, const char* expectsObject) {
    if (!argument.IsObject()) throw Napi::Error::New(env, expectsObject);
    Wrapped* id = findWrapped(env, argument, tag);
    if (!id) throw Napi::TypeError::New(env, "argument is not a kqUint64!");
    return static_cast<KqUint64*>(id)->value();
}

bool KqUint64::arrayToList(Napi::Env env, Napi::Array array, std::vector<quint64>& list) {
    // Seeded with the IDs already in the list, so an ID present before the call is not appended
    // again; elements before a failing one stay appended, and an empty array returns true with the
    // list unchanged.
    std::unordered_set<quint64> listed(list.begin(), list.end());
    for (uint32_t i = 0; i < array.Length(); ++i) {
        Wrapped* element = findWrapped(env, array.Get(i), tag);
        if (!element) return false;
        const quint64 id = static_cast<KqUint64*>(element)->value();
        if (listed.insert(id).second) list.push_back(id);
    }
    return true;
}

Napi::Value KqUint64::Factory(const Napi::CallbackInfo& info) {
    return constructorOf(info.Env(), classId).New({info[0], info[1]});
}

}  // namespace kqjs
