/*
 * Each method template reads the receiver's record through basicsOf, checks its arguments with
 * require, and forwards to the record's own accessor or setter. waitChannelAndNameMethods packs
 * nine of them into MethodSpec entries that a class appends to its registration list. Channel
 * texts come back through channelText; the ID and scene names come back through scriptText.
 */
#pragma once
// The methods over a job's basics that JobBasics and JobSend share: the record each object
// shows opens with the kqJ::_JobBasics layout, so one body serves both classes.

#include "recordObject.h"
#include "scriptValues.h"

#include "kqStringQt.h"
#include "records/kqJobBasics.h"

#include <algorithm>
#include <vector>

namespace kqjs::jobBasicsMethods {

template <class T>
kqJ::_JobBasics& basicsOf(const Napi::CallbackInfo& info) {
    // recordOf<T> yields the start of the record the receiver shows, and the cast is sound only
    // because that record opens with the _JobBasics layout.
    return *reinterpret_cast<kqJ::_JobBasics*>(recordOf<T>(info));
}

// A channel text as scripts read it: its 8-bit form decoded as UTF-8.
template <int N>
Napi::String channelText(Napi::Env env, const _kqString<N>& text) {
    // The 8-bit copy holds up to 500 bytes, and its length, not a terminator, tells napi how many
    // bytes to decode.
    const _kqString8_allSize<500> bytes = text.toString8();
    return Napi::String::New(env, bytes.data(), size_t(bytes.length));
}

template <class T>
napi_value waitForPreID(const Napi::CallbackInfo& info) {
    const kqJ::_JobBasics& job = basicsOf<T>(info);
    require(info, isInt32(info[0]), "waitForPreID expects Int32 (index)");
    // An index outside the list is clamped rather than refused: with a capacity of 10, index -3
    // reads entry 0 and index 42 reads entry 9.
    const int index = std::clamp(int32Of(info[0]), 0, kqJ::_JobBasics::waitForCapacity - 1);
    return Napi::Number::New(info.Env(), job.waitForPreIDs[index]);
}

template <class T>
napi_value waitForPreID_set(const Napi::CallbackInfo& info) {
    kqJ::_JobBasics& job = basicsOf<T>(info);
    require(info, isInt32(info[0]) && info[1].IsNumber(), "waitForPreID_set expects Int32, Number (index, value)");
    // The value goes through toInt32 and is then cut to 8 bits, so 300 is stored as 44; the index
    // is handed to setWaitForPreID as given.
    job.setWaitForPreID(int32Of(info[0]), quint8(toInt32(info[1].As<Napi::Number>().DoubleValue())));
    return nullptr;
}

template <class T>
napi_value channelFileName(const Napi::CallbackInfo& info) {
    const kqJ::_JobBasics& job = basicsOf<T>(info);
    require(info, isInt32(info[0]), "channelFileName expects Int32 (index)");
    return channelText(info.Env(), job.channelFileName(int32Of(info[0])));
}

template <class T>
napi_value channelFileName_set(const Napi::CallbackInfo& info) {
    kqJ::_JobBasics& job = basicsOf<T>(info);
    require(info, isInt32(info[0]) && info[1].IsString(), "channelFileName_set expects Int32, String (index, value)");
    // The decoded script text is fitted into a 500-character string before the record stores it;
    // the extension setter below uses a 25-character one.
    job.channelSetFileName(int32Of(info[0]), _kqString<500>(decodedTextOf(info[1])));
    return nullptr;
}

template <class T>
napi_value channelExtension(const Napi::CallbackInfo& info) {
    const kqJ::_JobBasics& job = basicsOf<T>(info);
    require(info, isInt32(info[0]), "channelExtension expects Int32 (index)");
    return channelText(info.Env(), job.channelExtension(int32Of(info[0])));
}

template <class T>
napi_value channelExtension_set(const Napi::CallbackInfo& info) {
    kqJ::_JobBasics& job = basicsOf<T>(info);
    require(info, isInt32(info[0]) && info[1].IsString(), "channelExtension_set expects Int32, String (index, value)");
    job.channelSetExtension(int32Of(info[0]), _kqString<25>(decodedTextOf(info[1])));
    return nullptr;
}

template <class T>
napi_value IDstr(const Napi::CallbackInfo& info) {
    return scriptText(info.Env(), basicsOf<T>(info).IDstr());
}

template <class T>
napi_value IDstrFull(const Napi::CallbackInfo& info) {
    return scriptText(info.Env(), basicsOf<T>(info).IDstrFull());
}

template <class T>
napi_value sceneDisplayName(const Napi::CallbackInfo& info) {
    return scriptText(info.Env(), basicsOf<T>(info).getSceneDisplayName());
}

template <class T>
napi_value splitImageFileInto_DirFileExt(const Napi::CallbackInfo& info) {
    kqJ::_JobBasics& job = basicsOf<T>(info);
    // The Boolean is the percentPadding choice; the split runs on the record in place and the
    // method returns undefined.
    require(info, info[0].IsBoolean(), "check_SplitImageFileInto_DirFileExt expects Boolean (percentPadding)");
    job.splitImageFileInto_DirFileExt(info[0].As<Napi::Boolean>().Value());
    return nullptr;
}

// The wait list, channel, ID and scene methods, in the order both classes register them.
template <class T>
std::vector<MethodSpec> waitChannelAndNameMethods() {
    return {{"waitForPreID", callback<waitForPreID<T>>},
            {"waitForPreID_set", callback<waitForPreID_set<T>>},
            {"channelFileName", callback<channelFileName<T>>},
            {"channelFileName_set", callback<channelFileName_set<T>>},
            {"channelExtension", callback<channelExtension<T>>},
            {"channelExtension_set", callback<channelExtension_set<T>>},
            {"IDstr", callback<IDstr<T>>},
            {"IDstrFull", callback<IDstrFull<T>>},
            {"sceneDisplayName", callback<sceneDisplayName<T>>}};
}

}  // namespace kqjs::jobBasicsMethods
