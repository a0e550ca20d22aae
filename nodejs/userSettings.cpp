/*
 * Describes the _UserSettings record as a table of property rows, each with a name, a kind, an
 * offset, a text capacity and the values it accepts. propertiesOf turns these rows into script
 * accessors at registration. Records reach scripts in three ways: NewInstance and Factory give an
 * object its own record (a copy, or a new empty record). NewView shows a list entry in place,
 * stamped with the list's current state so that a later fetch of the list can be detected.
 */
#include "user.h"

#include "recordProperties.h"

#include <array>
#include <memory>

namespace kqjs {
namespace {

using K = FieldKind;
using A = Accepts;
using Record = _UserSettings;
// Picks the TypeError class for the refusals of the text and date rows.
constexpr RefusedWith typeError = RefusedWith::typeError;

// The flags come first, in the byte-wise order of their names; they take any value by its
// truth. Texts and dates refuse a value of another type with a TypeError.
constexpr std::array<PropertyRow, 12> properties = {{
    {"emailError", K::flagByte, offsetof(Record, emailError), 0, A::anyValue},
    {"emailStatus", K::flagByte, offsetof(Record, emailStatus), 0, A::anyValue},
    {"isAdmin", K::flagByte, offsetof(Record, isAdmin), 0, A::anyValue},
    {"name", K::wideText, offsetof(Record, name), 100, A::string, "the user name needs to be a string", typeError},
    {"uniqueID", K::uint16, offsetof(Record, uniqueID), 0, A::readOnly},
    {"loginUser", K::wideText, offsetof(Record, loginUser), 50, A::string, "loginUser needs to be a string",
     typeError},
    {"emailAddress", K::byteText, offsetof(Record, emailAddress), 100, A::string, "the e-mail needs to be a string",
     typeError},
    {"mapUNC", K::byteText, offsetof(Record, mapUNC), 100, A::string, "the MapUNC needs to be a string", typeError},
    {"mapLocal", K::byteText, offsetof(Record, mapLocal), 50, A::string, "the MapLocal needs to be a string",
     typeError},
    {"userGroup", K::wideText, offsetof(Record, userGroup), 50, A::string, "the userGroup needs to be a string",
     typeError},
    {"userAdded", K::time, offsetof(Record, userAdded), 0, A::date, "userAdded needs to be a Date", typeError},
    {"lastUsed", K::time, offsetof(Record, lastUsed), 0, A::date, "lastUsed needs to be a Date", typeError},
}};
// Checked at compile time: every row's field lies inside the record.
static_assert(fieldsFit(properties, sizeof(Record)));

}  // namespace

void UserSettings::Init(Napi::Env env) {
    defineClass(env, {classId, "UserSettings", constructRecordObject<UserSettings>, &tag, {},
                      propertiesOf<UserSettings>(properties)});
}

Napi::Object UserSettings::NewInstance(Napi::Env env, const _UserSettings& record) {
    auto [object, native] = newInstance<UserSettings>(env);
    // The record is copied into memory the object owns, so it is independent of the list it came
    // from.
    native->own(env, object, std::make_unique<_UserSettings>(record));
    return object;
}

Napi::Value UserSettings::NewView(Napi::Env env, _UserList& list, int index, Napi::Object owner) {
    _UserSettings* entry = list.at(index);
    if (!entry) return env.Undefined();
    // ListStamp::of records the list's state at this moment; the view is judged stale against it
    // once the list is replaced.
    return newView<UserSettings>(env, *entry, owner, ListStamp::of(list));
}

Napi::Value UserSettings::Factory(const Napi::CallbackInfo& info) {
    // The first argument is passed on to construction; the object then receives a new,
    // value-initialized record of its own.
    auto [object, native] = newInstance<UserSettings>(info.Env(), {info[0]});
    native->own(info.Env(), object, std::make_unique<_UserSettings>());
    return object;
}

}  // namespace kqjs
