#include "user.h"

#include "scriptValues.h"

namespace kqjs {
namespace {

_UserSettings& recordOf(const Napi::CallbackInfo& info) { return receiver<UserSettings>(info).current(info.Env()); }

// The flag bytes: any value is taken by its truth; a byte other than 0 reads as true.
template <bool _UserSettings::*Flag>
napi_value getFlag(const Napi::CallbackInfo& info) {
    const uint8_t byte = reinterpret_cast<const uint8_t&>(recordOf(info).*Flag);
    return Napi::Boolean::New(info.Env(), byte != 0);
}

template <bool _UserSettings::*Flag>
napi_value setFlag(const Napi::CallbackInfo& info) {
    _UserSettings& record = recordOf(info);
    reinterpret_cast<uint8_t&>(record.*Flag) = info[0].ToBoolean() ? 1 : 0;
    return nullptr;
}

template <auto Field>
napi_value getText(const Napi::CallbackInfo& info) {
    return textValue(info.Env(), recordOf(info).*Field);
}

template <auto Field, const char* Refusal>
napi_value setText(const Napi::CallbackInfo& info) {
    _UserSettings& record = recordOf(info);
    if (!info[0].IsString()) throw Napi::TypeError::New(info.Env(), Refusal);
    storeText(record.*Field, utf8Of(info[0]));
    return nullptr;
}

template <_kqTime _UserSettings::*Field>
napi_value getTime(const Napi::CallbackInfo& info) {
    return dateOf(info.Env(), recordOf(info).*Field);
}

template <_kqTime _UserSettings::*Field, const char* Refusal>
napi_value setTime(const Napi::CallbackInfo& info) {
    _UserSettings& record = recordOf(info);
    const std::optional<_kqTime> time = timeOf(info[0]);
    if (!time) throw Napi::TypeError::New(info.Env(), Refusal);
    record.*Field = *time;
    return nullptr;
}

napi_value getUniqueID(const Napi::CallbackInfo& info) {
    return Napi::Number::New(info.Env(), recordOf(info).uniqueID);
}

constexpr char nameRefusal[] = "the user name needs to be a string";
constexpr char loginUserRefusal[] = "loginUser needs to be a string";
constexpr char emailRefusal[] = "the e-mail needs to be a string";
constexpr char mapUNCRefusal[] = "the MapUNC needs to be a string";
constexpr char mapLocalRefusal[] = "the MapLocal needs to be a string";
constexpr char userGroupRefusal[] = "the userGroup needs to be a string";
constexpr char userAddedRefusal[] = "userAdded needs to be a Date";
constexpr char lastUsedRefusal[] = "lastUsed needs to be a Date";

template <auto Field, const char* Refusal>
constexpr AccessorSpec textProperty(const char* name) {
    return {name, callback<getText<Field>>, callback<setText<Field, Refusal>>};
}

template <bool _UserSettings::*Flag>
constexpr AccessorSpec flagProperty(const char* name) {
    return {name, callback<getFlag<Flag>>, callback<setFlag<Flag>>};
}

template <_kqTime _UserSettings::*Field, const char* Refusal>
constexpr AccessorSpec timeProperty(const char* name) {
    return {name, callback<getTime<Field>>, callback<setTime<Field, Refusal>>};
}

}  // namespace

_UserSettings& UserSettings::current(Napi::Env env) {
    if (!record) throw Napi::Error::New(env, "this UserSettings has no user record");
    if (stamp.stale())
        throw Napi::Error::New(env, "this user entry is stale: the user list was fetched again since; take it anew");
    return *record;
}

void UserSettings::Init(Napi::Env env) {
    // The flags come first, in the byte-wise order of their names.
    defineClass(env, {
        classId, "UserSettings", callback<constructWrapper<UserSettings>>, &tag, {},
        {flagProperty<&_UserSettings::emailError>("emailError"),
         flagProperty<&_UserSettings::emailStatus>("emailStatus"),
         flagProperty<&_UserSettings::isAdmin>("isAdmin"),
         textProperty<&_UserSettings::name, nameRefusal>("name"),
         {"uniqueID", callback<getUniqueID>, nullptr},
         textProperty<&_UserSettings::loginUser, loginUserRefusal>("loginUser"),
         textProperty<&_UserSettings::emailAddress, emailRefusal>("emailAddress"),
         textProperty<&_UserSettings::mapUNC, mapUNCRefusal>("mapUNC"),
         textProperty<&_UserSettings::mapLocal, mapLocalRefusal>("mapLocal"),
         textProperty<&_UserSettings::userGroup, userGroupRefusal>("userGroup"),
         timeProperty<&_UserSettings::userAdded, userAddedRefusal>("userAdded"),
         timeProperty<&_UserSettings::lastUsed, lastUsedRefusal>("lastUsed")},
    });
}

Napi::Object UserSettings::NewInstance(Napi::Env env, const _UserSettings& record) {
    auto [object, native] = newInstance<UserSettings>(env);
    native->ownRecord = std::make_unique<_UserSettings>(record);
    native->record = native->ownRecord.get();
    return object;
}

Napi::Value UserSettings::NewView(Napi::Env env, _UserList& list, int index, Napi::Object owner) {
    _UserSettings* entry = list.at(index);
    if (!entry) return env.Undefined();
    auto [object, native] = newInstance<UserSettings>(env);
    native->record = entry;
    native->owner = holdOwner(owner);
    native->stamp = ListStamp::of(list);
    return object;
}

Napi::Value UserSettings::Factory(const Napi::CallbackInfo& info) {
    auto [object, native] = newInstance<UserSettings>(info.Env(), {info[0]});
    native->ownRecord = std::make_unique<_UserSettings>();
    native->record = native->ownRecord.get();
    return object;
}

}  // namespace kqjs
