/*
 * Registers the SettingsOnly script class, whose objects each own one job-settings record created
 * at construction. Its properties come from the shared submit and sequence tables, shifted to
 * where those parts lie in _JobSettings. Its methods are the shared option methods followed by the
 * custom-data methods. settingsOf lets other classes, such as TCP in jobModify, reach the record
 * behind an argument.
 */
#include "settingsOnly.h"

#include "jobPropertyTables.h"
#include "settingsMethods.h"

#include <cstddef>

namespace kqjs {
namespace {

// atBase moves every offset of a shared table by the part's position, so one table serves every
// record layout that embeds the part.
constexpr auto properties = joined(atBase(jobProperties::submit, offsetof(kqJ::_JobSettings, submit)),
                                   atBase(jobProperties::sequence, offsetof(kqJ::_JobSettings, scene)));
// Checked at compile time: no shifted field may reach past the end of the record.
static_assert(fieldsFit(properties, sizeof(kqJ::_JobSettings)));

std::vector<MethodSpec> methods() {
    // Options come first, then custom data, in the order the shared header lists them.
    std::vector<MethodSpec> all = settingsMethods::optionMethods<SettingsOnly>();
    for (const MethodSpec& method : settingsMethods::customDataMethods<SettingsOnly>()) all.push_back(method);
    return all;
}

}  // namespace

void SettingsOnly::onConstruct(Napi::Env env, Napi::Object self, RecordObject& object) {
    try {
        object.own(env, self, std::make_unique<kqJ::_JobSettings>());
    } catch (const std::bad_alloc&) {
        // The object stays without a record and says so on every access.
    }
}

void SettingsOnly::Init(Napi::Env env) {
    defineClass(env, {classId, "SettingsOnly", constructRecordObject<SettingsOnly>, &tag, methods(),
                      propertiesOf<SettingsOnly>(properties)});
}

bool SettingsOnly::IsInstance(Napi::Env env, napi_value value) { return hasTag(env, value, tag); }

const kqJ::_JobSettings* SettingsOnly::settingsOf(Napi::Env env, napi_value value) {
    Wrapped* found = findWrapped(env, value, tag);
    if (!found) return nullptr;
    // The cast back is sound only because findWrapped matched SettingsOnly's own tag; the record
    // is null when construction found no memory.
    return reinterpret_cast<const kqJ::_JobSettings*>(static_cast<SettingsOnly*>(found)->record);
}

}  // namespace kqjs
