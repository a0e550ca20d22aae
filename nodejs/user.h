#pragma once
// User and UserSettings: the farm's users as scripts see them. A User is a view on the
// user list of one connection (the TCP property `users`); a UserSettings shows one user
// record as properties, either a record of its own (a copy, or a new record) or an entry
// of a connection's user list.

#include "recordObject.h"

#include "kqUserList.h"
#include "records/kqUserSettings.h"

#include <memory>

namespace kqjs {

struct UserSettings : Wrapped {
    static constexpr ClassId classId = ClassId::userSettings;
    static constexpr napi_type_tag tag = {0x5f5f'7573'725f'7365ULL, 0x745f'5f75'7365'7273ULL};

    // A record of its own; null for an entry of a user list.
    std::unique_ptr<_UserSettings> ownRecord;
    // The record shown; null in an object made by calling the class's constructor.
    _UserSettings* record = nullptr;
    // For an entry of a user list: the list's owner, kept alive by this object, and the
    // list's generation when the entry was taken (a later userGet replaces the entries).
    Napi::ObjectReference owner;
    ListStamp stamp;

    // The record; an Error when there is none or when the entry's list was fetched again.
    _UserSettings& current(Napi::Env env);

    static void Init(Napi::Env env);
    // A new object owning a copy of the record.
    static Napi::Object NewInstance(Napi::Env env, const _UserSettings& record);
    // A new object showing the index-th entry of the list in place; undefined outside it.
    static Napi::Value NewView(Napi::Env env, _UserList& list, int index, Napi::Object owner);
    // The module export createUserSettings: a new object owning a new, empty record.
    static Napi::Value Factory(const Napi::CallbackInfo& info);
};

struct User : ViewOf<_UserList> {
    static constexpr ClassId classId = ClassId::user;
    static constexpr napi_type_tag tag = {0x5f5f'7573'6572'5f5fULL, 0x6b71'7573'6572'6c73ULL};
    static constexpr const char* nothingShownText = "this User has no user list";

    // Registers UserSettings first, then User.
    static void Init(Napi::Env env);
};

}  // namespace kqjs
