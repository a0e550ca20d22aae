/*
 * Registers the JobBasics script class and builds its objects. Its properties join the job-basics
 * table with the sequence table, and its methods are the shared wait-list, channel, ID and scene
 * methods, then the file-name split and the custom-data methods. Factory returns a new object that
 * owns a freshly created record.
 */
#include "jobBasics.h"

#include "jobBasicsMethods.h"
#include "jobPropertyTables.h"
#include "settingsMethods.h"

#include <cstddef>

namespace kqjs {
namespace {

// The sequence rows carry offsets within the scene settings, so atBase shifts them by where scene
// lies in _JobBasics, letting one joined table address a single record.
constexpr auto properties =
    joined(jobProperties::basics, atBase(jobProperties::sequence, offsetof(kqJ::_JobBasics, scene)));
static_assert(fieldsFit(properties, sizeof(kqJ::_JobBasics)));

std::vector<MethodSpec> methods() {
    using namespace jobBasicsMethods;
    std::vector<MethodSpec> all = waitChannelAndNameMethods<JobBasics>();
    all.push_back({"splitImageFileInto_DirFileExt", callback<splitImageFileInto_DirFileExt<JobBasics>>});
    for (const MethodSpec& method : settingsMethods::customDataMethods<JobBasics>()) all.push_back(method);
    return all;
}

}  // namespace

void JobBasics::Init(Napi::Env env) {
    defineClass(env, {classId, "JobBasics", constructRecordObject<JobBasics>, &tag, methods(),
                      propertiesOf<JobBasics>(properties)});
}

Napi::Value JobBasics::Factory(const Napi::CallbackInfo& info) {
    auto [object, native] = newInstance<JobBasics>(info.Env(), {info[0]});
    try {
        native->own(info.Env(), object, kqJ::_JobBasics::create());
    } catch (const std::bad_alloc&) {
        // The object stays without a record and says so on every access.
    }
    return object;
}

}  // namespace kqjs
