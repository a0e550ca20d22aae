/*
 * Each template here is instantiated once per receiver class T, and the two list builders at the
 * end hand those instances to that class's registration. A call starts from the record bytes
 * recordOf<T> gives and moves T::settingsAt bytes in. It then narrows to the custom-data block or
 * the submit block, checks its arguments with require, and passes them to the block's own method.
 * Results come back as script booleans, numbers or text; setters return nothing. No state is kept
 * between calls: every read and write goes straight to the record in place.
 */
#pragma once
// The methods over a job's settings that several classes share: the custom data (SettingsOnly,
// JobBasics, JobSend) and the options and parameters (SettingsOnly, JobSend). Each acts on
// the settings record of its receiver, which lies T::settingsAt bytes into the record the
// object shows. Text arguments are decoded from UTF-8 and text results keep every
// character.

#include "recordObject.h"
#include "scriptValues.h"

#include "records/kqJobSettings.h"

#include <cstddef>
#include <vector>

namespace kqjs::settingsMethods {

template <class T>
kqJ::_CustomDataBlock& customDataOf(const Napi::CallbackInfo& info) {
    // The offset is fixed at compile time from the receiver's settingsAt and the position of
    // customData inside _JobSettingsScene; for SettingsOnly, whose settingsAt is 0, it is just
    // that field offset.
    constexpr size_t at = T::settingsAt + offsetof(kqJ::_JobSettingsScene, customData);
    return *reinterpret_cast<kqJ::_CustomDataBlock*>(recordOf<T>(info) + at);
}

template <class T>
kqJ::_JobSettingsSubmit& submitOf(const Napi::CallbackInfo& info) {
    // The submit block lies kqSubmitAt bytes past the start of the settings, wherever the receiver
    // puts them.
    return *reinterpret_cast<kqJ::_JobSettingsSubmit*>(recordOf<T>(info) + T::settingsAt + kqJ::kqSubmitAt);
}

// ---- Options and parameters: ids outside the record's room read false or 0 and are
// refused for writing.

template <class T>
napi_value kqOption(const Napi::CallbackInfo& info) {
    const kqJ::_JobSettingsSubmit& submit = submitOf<T>(info);
    require(info, isInt32(info[0]), "kqOption expects Int32 (id)");
    // The id is only type-checked here; whether it lies in the record's room is left to kqOption,
    // which reads false outside it.
    return Napi::Boolean::New(info.Env(), submit.kqOption(int32Of(info[0])));
}

template <class T>
napi_value kqOption_Set(const Napi::CallbackInfo& info) {
    kqJ::_JobSettingsSubmit& submit = submitOf<T>(info);
    require(info, isInt32(info[0]) && info[1].IsBoolean(), "kqOption_Set expects Int32, Boolean (id, newValue)");
    // Two checks in turn: the types first, then the record's own answer. A false return from
    // kqOption_Set means the id lay outside the record, and becomes a script error instead of
    // being silently dropped.
    require(info, submit.kqOption_Set(int32Of(info[0]), info[1].As<Napi::Boolean>().Value()),
            "kqOption_Set expects an option id from 0 to 43");
    return nullptr;
}

template <class T>
napi_value kqParam(const Napi::CallbackInfo& info) {
    const kqJ::_JobSettingsSubmit& submit = submitOf<T>(info);
    require(info, isInt32(info[0]), "kqParam expects Int32 (id)");
    return Napi::Number::New(info.Env(), submit.kqParam(int32Of(info[0])));
}

template <class T>
napi_value kqParam_Set(const Napi::CallbackInfo& info) {
    kqJ::_JobSettingsSubmit& submit = submitOf<T>(info);
    require(info, isInt32(info[0]) && isInt32(info[1]), "kqParam_Set expects Int32, Int32 (id, newValue)");
    // Same two-step check as kqOption_Set; the message gives 0 to 27 as the parameter ids the
    // record takes.
    require(info, submit.kqParam_Set(int32Of(info[0]), int32Of(info[1])),
            "kqParam_Set expects a parameter id from 0 to 27");
    return nullptr;
}

// ---- Custom data

template <class T>
napi_value customData_Str(const Napi::CallbackInfo& info) {
    const kqJ::_CustomDataBlock& data = customDataOf<T>(info);
    require(info, info[0].IsString(), "custom_Str expects String (name)");
    // The name is decoded from UTF-8 before the lookup, and the stored value returns as a script
    // string through scriptText.
    return scriptText(info.Env(), data.customData_Str(decodedTextOf(info[0])));
}

template <class T>
napi_value customDataSet_Str(const Napi::CallbackInfo& info) {
    kqJ::_CustomDataBlock& data = customDataOf<T>(info);
    require(info, info[0].IsString() && info[1].IsString(), "customSet_Str expects String, String (name, value)");
    // Both texts are decoded before the block is touched, so a call refused for its types leaves
    // the custom data as it was.
    data.customDataSet_Str(decodedTextOf(info[0]), decodedTextOf(info[1]));
    return nullptr;
}

template <class T>
napi_value customData_UserInfo(const Napi::CallbackInfo& info) {
    // Takes no arguments; any that are passed are ignored.
    return scriptText(info.Env(), customDataOf<T>(info).customData_UserInfo());
}

template <class T>
napi_value customDataSet_UserInfo(const Napi::CallbackInfo& info) {
    kqJ::_CustomDataBlock& data = customDataOf<T>(info);
    require(info, info[0].IsString(), "customSet_UserInfo expects String (name)");
    data.customDataSet_UserInfo(decodedTextOf(info[0]));
    return nullptr;
}

template <class T>
napi_value customDataGet_maxIDs(const Napi::CallbackInfo& info) {
    // A plain getter: the block's count comes back as a script number, and arguments are not read.
    return Napi::Number::New(info.Env(), customDataOf<T>(info).customData_maxIDs());
}

template <class T>
napi_value customData_StrByID(const Napi::CallbackInfo& info) {
    const kqJ::_CustomDataBlock& data = customDataOf<T>(info);
    require(info, isInt32(info[0]), "customSet_StrByID expects Int32 (index)");
    // The index is only type-checked; what an index outside the block returns is up to
    // customData_StrByID.
    return scriptText(info.Env(), data.customData_StrByID(int32Of(info[0])));
}

template <class T>
napi_value customDataSet_StrByID(const Napi::CallbackInfo& info) {
    kqJ::_CustomDataBlock& data = customDataOf<T>(info);
    require(info, isInt32(info[0]) && info[1].IsString(), "customSet_StrByID expects Int32, String (index, value)");
    data.customDataSet_StrByID(int32Of(info[0]), decodedTextOf(info[1]));
    return nullptr;
}

// The second argument is required and not used.
template <class T>
napi_value customData_NameByID(const Napi::CallbackInfo& info) {
    const kqJ::_CustomDataBlock& data = customDataOf<T>(info);
    require(info, isInt32(info[0]) && isInt32(info[1]), "custom_NameByID expects Int32, Int32 (index, value)");
    return scriptText(info.Env(), data.customData_NameByID(int32Of(info[0])));
}

template <class T>
napi_value customData_AllAsString(const Napi::CallbackInfo& info) {
    return scriptText(info.Env(), customDataOf<T>(info).customData_AllAsString());
}

template <class T>
napi_value customData_ClearAll(const Napi::CallbackInfo& info) {
    // Empties the block in place, so every object showing this record sees the cleared data on its
    // next read.
    customDataOf<T>(info).customData_ClearAll();
    return nullptr;
}

// ---- The methods in the order the classes register them

template <class T>
std::vector<MethodSpec> optionMethods() {
    return {{"kqOption", callback<kqOption<T>>},
            {"kqOption_Set", callback<kqOption_Set<T>>},
            {"kqParam", callback<kqParam<T>>},
            {"kqParam_Set", callback<kqParam_Set<T>>}};
}

template <class T>
std::vector<MethodSpec> customDataMethods() {
    // Each entry pairs a script name with the callback wrapper of this file's template for T.
    // Every receiver class therefore gets its own instances, bound to its own settingsAt.
    return {{"customData_Str", callback<customData_Str<T>>},
            {"customDataSet_Str", callback<customDataSet_Str<T>>},
            {"customData_UserInfo", callback<customData_UserInfo<T>>},
            {"customDataSet_UserInfo", callback<customDataSet_UserInfo<T>>},
            {"customDataGet_maxIDs", callback<customDataGet_maxIDs<T>>},
            {"customData_StrByID", callback<customData_StrByID<T>>},
            {"customDataSet_StrByID", callback<customDataSet_StrByID<T>>},
            {"customData_NameByID", callback<customData_NameByID<T>>},
            {"customData_AllAsString", callback<customData_AllAsString<T>>},
            {"customData_ClearAll", callback<customData_ClearAll<T>>}};
}

}  // namespace kqjs::settingsMethods
