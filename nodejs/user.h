#pragma once
// User and UserSettings: the farm's users as scripts see them. A User is a view on the
// user list of one connection (the TCP property `users`); a UserSettings shows one user
// record as properties, either a record of its own (a copy, or a new record) or an entry
// of a connection's user list.

#include "recordObject.h"

#include "kqUserList.h"
#include "records/kqUserSettings.h"

namespace kqjs {

// An entry of a user list follows the list's generation: a later userGet replaces the
// entries.
struct UserSettings : RecordObject {
    using Record = _UserSettings;
    static constexpr ClassId classId = ClassId::userSettings;
    static constexpr napi_type_tag tag = {0x5f5f'7573'725f'7365ULL, 0x745f'5f75'7365'7273ULL};
    static constexpr const char* noRecordText = "this UserSettings has no user record";
    static constexpr const char* staleText =
        "this user entry is stale: the user list was fetched again since; take it anew";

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
