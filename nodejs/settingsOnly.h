#pragma once
// SettingsOnly: one job-settings record of its own, which scripts fill and hand to
// jobModify of TCP (the new values, and the fields that are to change).

#include "recordObject.h"

#include "records/kqJobSettings.h"

namespace kqjs {

struct SettingsOnly : RecordObject {
    static constexpr ClassId classId = ClassId::settingsOnly;
    static constexpr napi_type_tag tag = {0x5f5f'7365'746f'6e6cULL, 0x795f'5f6b'716a'7365ULL};
    static constexpr const char* noRecordText = "this SettingsOnly has no settings record";
    static constexpr const char* staleText = noRecordText;  // it never shows a list
    static constexpr size_t settingsAt = 0;

    // Every object, however made, gets a new record (every byte zero); without memory for
    // it, the object has none.
    static void onConstruct(Napi::Env env, Napi::Object self, RecordObject& object);

    static void Init(Napi::Env env);
    static bool IsInstance(Napi::Env env, napi_value value);
    // The record of a SettingsOnly argument; null for any other value.
    static const kqJ::_JobSettings* settingsOf(Napi::Env env, napi_value value);
};

}  // namespace kqjs
