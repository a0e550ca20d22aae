/*
 * Script methods for ClientGroup and ClientGroupList, and the two Init functions that register
 * them. Each method works on the record its receiver carries (payloadOf) after checking its
 * arguments. Names from scripts are converted in one of two ways: a group name is built from the
 * string's UTF-8 bytes, member names and paths from its decoded text. Groups leave a list as new
 * copies through clientGroup and go back in only through clientGroupSet, which accepts only
 * objects with the ClientGroup tag. saveToFile records why it refused a list in errorText, which
 * getError returns.
 */
#include "clientGroups.h"

#include "scriptValues.h"

namespace kqjs {
namespace {

// ---- ClientGroup

napi_value clear(const Napi::CallbackInfo& info) {
    payloadOf<ClientGroup>(info).clear();
    // Returning nullptr gives the script undefined; the other methods here that return nullptr
    // behave the same way.
    return nullptr;
}

napi_value getName(const Napi::CallbackInfo& info) { return textValue(info.Env(), payloadOf<ClientGroup>(info).name); }

// One character per UTF-8 byte, 0 to 255 (never sign-extended), cut at 25.
napi_value setName(const Napi::CallbackInfo& info) {
    _ClientGroup& group = payloadOf<ClientGroup>(info);
    require(info, info[0].IsString(), "setName expects String (name)");
    // A non-ASCII character takes several places: "é" is two UTF-8 bytes and so becomes two
    // characters, which means 13 such characters already exceed 25 and are cut.
    group.setName(_kqString<25>(utf8Of(info[0]).c_str()));
    return nullptr;
}

napi_value getClientName(const Napi::CallbackInfo& info) {
    const _ClientGroup& group = payloadOf<ClientGroup>(info);
    require(info, isInt32(info[0]), "getClientName expects Int32 (idx)");
    return textValue(info.Env(), group.getClientName(int32Of(info[0])));
}

// A member name as the group keeps it: the characters of the string in Latin-1, cut at 50.
// Adding and removing take the same form, so that a name added can be removed again.
_kqString8_allSize<50> memberName(const Napi::Value& name) {
    // Unlike setName, this uses the decoded characters rather than the UTF-8 bytes, so "é" stays a
    // single character.
    return _kqString8_allSize<50>(decodedTextOf(name));
}

napi_value addClient(const Napi::CallbackInfo& info) {
    _ClientGroup& group = payloadOf<ClientGroup>(info);
    require(info, info[0].IsString(), "addClient expects String (name)");
    group.addClient(memberName(info[0]));
    return nullptr;
}

napi_value removeClient(const Napi::CallbackInfo& info) {
    _ClientGroup& group = payloadOf<ClientGroup>(info);
    require(info, info[0].IsString(), "removeClient expects String (name)");
    group.removeClient(memberName(info[0]));
    return nullptr;
}

napi_value removeClientbyID(const Napi::CallbackInfo& info) {
    _ClientGroup& group = payloadOf<ClientGroup>(info);
    require(info, isInt32(info[0]), "removeClientbyID expects Int32 (idx)");
    group.removeClientbyID(int32Of(info[0]));
    return nullptr;
}

napi_value count(const Napi::CallbackInfo& info) {
    // Here count is a method; on ClientGroupList it is an accessor property of the same name,
    // registered with a getter and a setter in Init.
    return Napi::Number::New(info.Env(), payloadOf<ClientGroup>(info).count());
}

// ---- ClientGroupList

napi_value clientGroup(const Napi::CallbackInfo& info) {
    const _ClientGroupList& list = payloadOf<ClientGroupList>(info);
    require(info, isInt32(info[0]), "clientGroupGet expects Int32 (idx)");
    // The script gets a new ClientGroup holding a copy. Changing it leaves the list as it was
    // until clientGroupSet stores it back.
    return newCopy<ClientGroup>(info.Env(), list.clientGroup(int32Of(info[0])));
}

napi_value clientGroupSet(const Napi::CallbackInfo& info) {
    Napi::Env env = info.Env();
    _ClientGroupList& list = payloadOf<ClientGroupList>(info);
    require(info, isInt32(info[0]) && info[1].IsObject(), "clientGroupSet expects Int32, Object (idx, ClientGroup)");
    // findWrapped matches the object against ClientGroup::tag. Any other object gives null and the
    // TypeError below.
    Wrapped* group = findWrapped(env, info[1], ClientGroup::tag);
    if (!group) throw Napi::TypeError::New(env, "second argument is not a ClientGroup!");
    list.clientGroupSet(int32Of(info[0]), *static_cast<ClientGroup*>(group)->payload);
    return nullptr;
}

napi_value loadFromFile(const Napi::CallbackInfo& info) {
    _ClientGroupList& list = payloadOf<ClientGroupList>(info);
    require(info, info[0].IsString(), "loadFromFile expects String (FileName)");
    // The path goes through decodedTextOf, the same conversion saveToFile uses, so one script
    // string names one file for both.
    return Napi::Boolean::New(info.Env(), list.loadFromFile(decodedTextOf(info[0])));
}

// The count setter takes any 16-bit value; a list of more groups than the file's 40 is
// not saved.
napi_value saveToFile(const Napi::CallbackInfo& info) {
    _ClientGroupList& list = payloadOf<ClientGroupList>(info);
    require(info, info[0].IsString(), "saveToFile expects String (FileName)");
    const QString path = decodedTextOf(info[0]);
    // This is checked before the list is asked to save. With count 41 the call returns false and
    // errorText reads "Unable to write file 'p': Invalid number of groups 41". At 40 or below,
    // saveToFile itself decides.
    if (list.count > _ClientGroupList::groupCapacity) {
        list.errorText =
            QStringLiteral("Unable to write file '%1': Invalid number of groups %2").arg(path).arg(list.count);
        return Napi::Boolean::New(info.Env(), false);
    }
    return Napi::Boolean::New(info.Env(), list.saveToFile(path));
}

napi_value clientGroupsMax(const Napi::CallbackInfo& info) {
    // Only the receiver is resolved. The result is the class constant, the same for every list.
    receiver<ClientGroupList>(info);
    return Napi::Number::New(info.Env(), _ClientGroupList::groupCapacity);
}

napi_value getError(const Napi::CallbackInfo& info) {
    return scriptText(info.Env(), payloadOf<ClientGroupList>(info).errorText);
}

napi_value getCount(const Napi::CallbackInfo& info) {
    return Napi::Number::New(info.Env(), payloadOf<ClientGroupList>(info).count);
}

napi_value setCount(const Napi::CallbackInfo& info) {
    _ClientGroupList& list = payloadOf<ClientGroupList>(info);
    require(info, isInt32(info[0]), "count expects Int32 (the number of groups)");
    // The Int32 is cut to 16 bits: 70000 stores 4464 (70000 − 65536), and 40000 stores −25536.
    list.count = qint16(int32Of(info[0]));
    return nullptr;
}

napi_value getSettingsFileDate(const Napi::CallbackInfo& info) {
    return dateOf(info.Env(), payloadOf<ClientGroupList>(info).fileTime);
}

// An older date than the file's makes the next load read the file again.
napi_value setSettingsFileDate(const Napi::CallbackInfo& info) {
    _ClientGroupList& list = payloadOf<ClientGroupList>(info);
    const std::optional<_kqTime> time = timeOf(info[0]);
    require(info, time.has_value(),
            "settingsFileDate expects Date (Date/Time of the group settings file loaded/saved)");
    // fileTime changes only after the argument has passed the check.
    list.fileTime = *time;
    return nullptr;
}

}  // namespace

void ClientGroupList::Init(Napi::Env env) {
    // The first list holds methods. count and settingsFileDate are accessor properties, each with
    // a getter and a setter.
    defineCopyClass<ClientGroupList>(
        env, "ClientGroupList",
        {{"clientGroup", callback<clientGroup>},
         {"clientGroupSet", callback<clientGroupSet>},
         {"loadFromFile", callback<loadFromFile>},
         {"saveToFile", callback<saveToFile>},
         {"clientGroupsMax", callback<clientGroupsMax>},
         {"getError", callback<getError>}},
        {{"count", callback<getCount>, callback<setCount>},
         {"settingsFileDate", callback<getSettingsFileDate>, callback<setSettingsFileDate>}});
}

void ClientGroup::Init(Napi::Env env) {
    defineCopyClass<ClientGroup>(env, "ClientGroup",
                                 {{"clear", callback<clear>},
                                  {"getName", callback<getName>},
                                  {"setName", callback<setName>},
                                  {"getClientName", callback<getClientName>},
                                  {"addClient", callback<addClient>},
                                  {"removeClient", callback<removeClient>},
                                  {"removeClientbyID", callback<removeClientbyID>},
                                  {"count", callback<count>}});
}

}  // namespace kqjs
