#include "jobMinInfo.h"

#include "recordProperties.h"
#include "scriptValues.h"

#include <array>

namespace kqjs {
namespace {

using K = FieldKind;
using A = Accepts;
using Flag = kqJ::_JobMinInfo::StatusFlag;

// The status flags come first, in the byte-wise order of their names; any value is taken
// by its truth.
constexpr std::array<PropertyRow, 10> properties = {{
    {"isDisabled", K::statusBit, 20, Flag::isDisabled, A::anyValue},
    {"isFinished", K::statusBit, 20, Flag::isFinished, A::anyValue},
    {"isIdle", K::statusBit, 20, Flag::isIdle, A::anyValue},
    {"isRendering", K::statusBit, 20, Flag::isRendering, A::anyValue},
    {"isWaitFor", K::statusBit, 20, Flag::isWaitFor, A::anyValue},
    {"ID", K::jobId, 0, 0, A::readOnly},
    {"userName", K::wideText, 22, 25, A::string},
    {"companyProjectName", K::wideText, 78, 50, A::string},
    {"rendererName", K::wideText, 184, 25, A::string,
     "rendererName expects String (Name of the renderer(Vray, Arnold))"},
    {"queueIDAtServer", K::int32, 16, 0, A::int32,
     "queueIDAtServer expects Int32 (queue ID which starts at 0. Deleting / Moving jobs changes the queueID)"},
}};
static_assert(fieldsFit(properties, sizeof(kqJ::_JobMinInfo)));

napi_value IDstr(const Napi::CallbackInfo& info) {
    const auto& entry = *reinterpret_cast<const kqJ::_JobMinInfo*>(recordOf<JobMinInfo>(info));
    return scriptText(info.Env(), entry.IDstr());
}

}  // namespace

void JobMinInfo::Init(Napi::Env env) {
    defineClass(env, {
        classId, "JobMinInfo", constructRecordObject<JobMinInfo>, &tag,
        {{"IDstr", callback<IDstr>}},
        propertiesOf<JobMinInfo>(properties),
    });
}

}  // namespace kqjs
