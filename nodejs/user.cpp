/*
 * Registers the User script class, a view on one connection's user list. at gives UserSettings
 * views of entries in place. The three getters give owning copies of the records kept apart from
 * the list, and count gives the list length. Every method reaches the list through viewReceiver,
 * which gives the shown list.
 */
#include "user.h"

#include "scriptValues.h"

namespace kqjs {
namespace {

_UserList& listOf(const Napi::CallbackInfo& info) { return *viewReceiver<User>(info).shown; }

napi_value at(const Napi::CallbackInfo& info) {
    User& self = viewReceiver<User>(info);
    if (!isInt32(info[0])) throw Napi::Error::New(info.Env(), "at expects Int32 (id)");
    const int index = info[0].As<Napi::Number>().Int32Value();
    // receiverOwner(info) goes with the entry view as its owner; NewView gives undefined for an
    // index outside the list.
    return UserSettings::NewView(info.Env(), *self.shown, index, receiverOwner(info));
}

// The three records the server keeps apart, each handed out as a copy of its own.
template <const _UserSettings& (_UserList::*Record)() const>
napi_value copyOf(const Napi::CallbackInfo& info) {
    // The pointer to a member picks one of the three records, so one template serves all three
    // getters.
    return UserSettings::NewInstance(info.Env(), (listOf(info).*Record)());
}

napi_value count(const Napi::CallbackInfo& info) { return Napi::Number::New(info.Env(), listOf(info).count()); }

}  // namespace

void User::Init(Napi::Env env) {
    UserSettings::Init(env);
    defineClass(env, {
        classId, "User", callback<constructWrapper<User>>, &tag,
        {{"at", callback<at>},
         {"getNewUserPreset", callback<copyOf<&_UserList::newUserPreset>>},
         {"getAnonymous", callback<copyOf<&_UserList::anonymous>>},
         {"getOurUser", callback<copyOf<&_UserList::ourUser>>},
         {"count", callback<count>}},
        {},
    });
}

}  // namespace kqjs
