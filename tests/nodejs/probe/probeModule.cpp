// The probe module (see CMakeLists.txt). Its exports are the add-on's, and `_probe`:
//   make(className[, bytes])  a new object of a record class owning a record: a copy of the
//                             byte image (texts held inside their room, as records from
//                             outside are), or a new record as the class's factory makes it
//   bytes(object)             a copy of the record an object shows
//   floorGetters()            { bare, checked, checkedJobSend, checkedUserSettings }: getters
//                             returning 7; `checked` first finds the JobBasics record of its
//                             receiver (`checkedJobSend` the JobSend record,
//                             `checkedUserSettings` the UserSettings record), as every
//                             property of the class does

#include "jobBasics.h"
#include "jobMinInfo.h"
#include "jobSend.h"
#include "registration.h"
#include "renderAppBasic.h"
#include "settingsOnly.h"
#include "user.h"

#include "kqRecord.h"
#include "records/kqRenderApp.h"

#include <cstddef>
#include <memory>
#include <string>

namespace kqjs {
namespace {

template <class T, class Record>
Napi::Value withRecord(Napi::Env env, Napi::Value bytes, std::unique_ptr<Record> record) {
    if (bytes.IsBuffer()) {
        const auto image = bytes.As<Napi::Buffer<uint8_t>>();
        if (!kqCopyRecordFromBytes(*record, image.Data(), int64_t(image.Length())))
            throw Napi::Error::New(env, "the byte image is shorter than the record");
        record->clampLengths();
    }
    auto [object, native] = newInstance<T>(env);
    native->own(env, object, std::move(record));
    return object;
}

Napi::Value make(const Napi::CallbackInfo& info) {
    Napi::Env env = info.Env();
    const std::string name = info[0].ToString().Utf8Value();
    if (name == "JobBasics") return withRecord<JobBasics>(env, info[1], kqJ::_JobBasics::create());
    if (name == "JobSend") return withRecord<JobSend>(env, info[1], kqJ::_JobSend::create());
    if (name == "SettingsOnly") return withRecord<SettingsOnly>(env, info[1], std::make_unique<kqJ::_JobSettings>());
    if (name == "JobMinInfo") return withRecord<JobMinInfo>(env, info[1], std::make_unique<kqJ::_JobMinInfo>());
    if (name == "RenderAppBasic")
        return withRecord<RenderAppBasic>(env, info[1], std::make_unique<kqJ::_RenderAppBasic>());
    throw Napi::Error::New(env, "no record class " + name);
}

template <class T>
bool copyOf(Napi::Env env, Napi::Value object, size_t size, Napi::Value& copy) {
    Wrapped* found = findWrapped(env, object, T::tag);
    if (!found) return false;
    copy = Napi::Buffer<uint8_t>::Copy(
        env, reinterpret_cast<const uint8_t*>(static_cast<T*>(found)->template current<T>(env)), size);
    return true;
}

Napi::Value bytes(const Napi::CallbackInfo& info) {
    Napi::Env env = info.Env();
    Napi::Value copy;
    if (copyOf<JobBasics>(env, info[0], sizeof(kqJ::_JobBasics), copy) ||
        copyOf<JobSend>(env, info[0], sizeof(kqJ::_JobSend), copy) ||
        copyOf<SettingsOnly>(env, info[0], sizeof(kqJ::_JobSettings), copy) ||
        copyOf<JobMinInfo>(env, info[0], sizeof(kqJ::_JobMinInfo), copy) ||
        copyOf<RenderAppBasic>(env, info[0], sizeof(kqJ::_RenderAppBasic), copy))
        return copy;
    throw Napi::TypeError::New(env, "not an object of a record class");
}

napi_value bareFloor(napi_env env, napi_callback_info) {
    napi_value seven;
    napi_create_int32(env, 7, &seven);
    return seven;
}

template <class T>
napi_value checkedFloor(napi_env env, napi_callback_info cbinfo) {
    return guardedCall(env, [&]() -> napi_value {
        napi_value self;
        size_t argc = 0;
        napi_get_cb_info(env, cbinfo, &argc, nullptr, &self, nullptr);
        unwrapped<T>(env, self).template current<T>(env);
        return bareFloor(env, cbinfo);
    });
}

Napi::Value floorGetters(const Napi::CallbackInfo& info) {
    Napi::Env env = info.Env();
    Napi::Object getters = Napi::Object::New(env);
    napi_value fn;
    napi_create_function(env, "bare", NAPI_AUTO_LENGTH, bareFloor, nullptr, &fn);
    getters.Set("bare", fn);
    napi_create_function(env, "checked", NAPI_AUTO_LENGTH, checkedFloor<JobBasics>, nullptr, &fn);
    getters.Set("checked", fn);
    napi_create_function(env, "checkedJobSend", NAPI_AUTO_LENGTH, checkedFloor<JobSend>, nullptr, &fn);
    getters.Set("checkedJobSend", fn);
    napi_create_function(env, "checkedUserSettings", NAPI_AUTO_LENGTH, checkedFloor<UserSettings>, nullptr, &fn);
    getters.Set("checkedUserSettings", fn);
    return getters;
}

}  // namespace

Napi::Object registerProbe(Napi::Env env, Napi::Object exports) {
    registerModule(env, exports);
    Napi::Object probe = Napi::Object::New(env);
    probe.Set("make", Napi::Function::New(env, make, "make"));
    probe.Set("bytes", Napi::Function::New(env, bytes, "bytes"));
    probe.Set("floorGetters", Napi::Function::New(env, floorGetters, "floorGetters"));
    exports.Set("_probe", probe);
    return exports;
}

}  // namespace kqjs

namespace {

Napi::Object registerJsKQProbe(Napi::Env env, Napi::Object exports) { return kqjs::registerProbe(env, exports); }

}  // namespace

NODE_API_MODULE(jsKQProbe, registerJsKQProbe)
