/*
 * Builds the constant objects that scripts get. Each builder fills a name-to-value object and a
 * back table keyed by value, then stores the table under the properties key. setConstant and entry
 * make the entries for the sequence and flag builders and for addConstant. addConstant finds the
 * table again by that key, so it works only on an object that has one. A later constant whose
 * value is already used replaces that value's back-table entry.
 */
#include "constantObjects.h"

#include <algorithm>
#include <string>

namespace kqjs {
namespace {

constexpr const char* backTableKey = "properties";

Napi::Object entry(Napi::Env env, const char* name, int32_t value) {
    Napi::Object made = Napi::Object::New(env);
    made.Set("name", name);
    made.Set("value", value);
    return made;
}

void setConstant(Napi::Object constants, Napi::Object backTable, const char* name, int32_t value) {
    constants.Set(name, value);
    // The key is the value read as unsigned, so -1 would be listed under 4294967295.
    backTable.Set(uint32_t(value), entry(constants.Env(), name, value));
}

}  // namespace

Napi::Object listedConstants(Napi::Env env, std::initializer_list<ConstantRow> rows, const char* totalName) {
    Napi::Object constants = Napi::Object::New(env);
    Napi::Object backTable = Napi::Object::New(env);
    for (const ConstantRow& row : rows) {
        constants.Set(row.name, row.value);
        Napi::Object described = entry(env, row.name, row.value);
        // The description goes out wrapped in double quotes, so None reaches scripts with a quote
        // on each side.
        described.Set("description", std::string("\"") + row.description + "\"");
        backTable.Set(uint32_t(row.value), described);
    }
    if (totalName) constants.Set(totalName, uint32_t(rows.size()));
    constants.Set(backTableKey, backTable);
    return constants;
}

Napi::Object constantSequence(Napi::Env env, int32_t step, std::initializer_list<const char*> names) {
    Napi::Object constants = Napi::Object::New(env);
    Napi::Object backTable = Napi::Object::New(env);
    int32_t value = 0;
    for (const char* name : names) {
        setConstant(constants, backTable, name, value);
        value += step;
    }
    constants.Set(backTableKey, backTable);
    return constants;
}

Napi::Object constantFlags(Napi::Env env, std::initializer_list<const char*> names) {
    Napi::Object constants = Napi::Object::New(env);
    Napi::Object backTable = Napi::Object::New(env);
    // At most 30 names are taken, so the largest flag is 1 << 29 and the shift never reaches the
    // sign bit; any further names are dropped.
    const size_t count = std::min<size_t>(names.size(), 30);
    for (size_t bit = 0; bit < count; ++bit) setConstant(constants, backTable, names.begin()[bit], int32_t(1) << bit);
    constants.Set(backTableKey, backTable);
    return constants;
}

void addConstant(Napi::Object constants, const char* name, int32_t value) {
    setConstant(constants, constants.Get(backTableKey).As<Napi::Object>(), name, value);
}

}  // namespace kqjs
