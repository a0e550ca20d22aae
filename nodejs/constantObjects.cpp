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
    backTable.Set(uint32_t(value), entry(constants.Env(), name, value));
}

}  // namespace

Napi::Object listedConstants(Napi::Env env, std::initializer_list<ConstantRow> rows, const char* totalName) {
    Napi::Object constants = Napi::Object::New(env);
    Napi::Object backTable = Napi::Object::New(env);
    for (const ConstantRow& row : rows) {
        constants.Set(row.name, row.value);
        Napi::Object described = entry(env, row.name, row.value);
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
    const int64_t count = int64_t(names.size());
    const char* const* name = names.begin();
    for (int64_t i = 0; i * step < count * step; ++i, ++name)
        setConstant(constants, backTable, *name, int32_t(i * step));
    constants.Set(backTableKey, backTable);
    return constants;
}

Napi::Object constantFlags(Napi::Env env, int32_t shift, std::initializer_list<const char*> names) {
    Napi::Object constants = Napi::Object::New(env);
    Napi::Object backTable = Napi::Object::New(env);
    const int64_t limit = int64_t(1) << std::min<size_t>(names.size(), 30);
    const char* const* name = names.begin();
    for (int64_t flag = 1; flag < limit && name != names.end(); flag <<= shift, ++name)
        setConstant(constants, backTable, *name, int32_t(flag));
    constants.Set(backTableKey, backTable);
    return constants;
}

void addConstant(Napi::Object constants, const char* name, int32_t value) {
    setConstant(constants, constants.Get(backTableKey).As<Napi::Object>(), name, value);
}

}  // namespace kqjs
