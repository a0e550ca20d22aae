/*
 * Registers JobMinInfo with a ten-row property table over one _JobMinInfo entry and a single
 * method, IDstr. The five status rows share the statusFlags offset and differ only in the flag
 * each reads or sets. ID is read-only, and the two rows with their own texts carry the message a
 * wrong type produces.
 */
#include "jobMinInfo.h"

#include "recordProperties.h"
#include "scriptValues.h"

#include <array>
#include <cstddef>

namespace kqjs {
namespace {

using K = FieldKind;
using A = Accepts;
using kqJ::_JobMinInfo;
using Flag = _JobMinInfo::StatusFlag;

// The status flags come first, in the byte-wise order of their names; any value is taken
// by its truth.
constexpr std::array<PropertyRow, 10> properties = {{
    {"isDisabled", K::statusBit, offsetof(_JobMinInfo, statusFlags), Flag::isDisabled, A::anyValue},
    {"isFinished", K::statusBit, offsetof(_JobMinInfo, statusFlags), Flag::isFinished, A::anyValue},
    {"isIdle", K::statusBit, offsetof(_JobMinInfo, statusFlags), Flag::isIdle, A::anyValue},
    {"isRendering", K::statusBit, offsetof(_JobMinInfo, statusFlags), Flag::isRendering, A::anyValue},
    {"isWaitFor", K::statusBit, offsetof(_JobMinInfo, statusFlags), Flag::isWaitFor, A::anyValue},
    {"ID", K::jobId, offsetof(_JobMinInfo, ID), 0, A::readOnly},
    {"userName", K::wideText, offsetof(_JobMinInfo, userName), 25, A::string},
    {"companyProjectName", K::wideText, offsetof(_JobMinInfo, companyProjectName), 50, A::string},
    {"rendererName", K::wideText, offsetof(_JobMinInfo, rendererName), 25, A::string,
     "rendererName expects String (Name of the renderer(Vray, Arnold))"},
    {"queueIDAtServer", K::int32, offsetof(_JobMinInfo, queueIDAtServer), 0, A::int32,
     "queueIDAtServer expects Int32 (queue ID which starts at 0. Deleting / Moving jobs changes the queueID)"},
}};
// A compile-time check of the table against the size of one entry.
static_assert(fieldsFit(properties, sizeof(_JobMinInfo)));

napi_value IDstr(const Napi::CallbackInfo& info) {
    // The receiver's record is read as a _JobMinInfo, and the entry's own IDstr text is handed
    // back through scriptText.
    const auto& entry = *reinterpret_cast<const _JobMinInfo*>(recordOf<JobMinInfo>(info));
    return scriptText(info.Env(), entry.IDstr());
}

}  // namespace

void JobMinInfo::Init(Napi::Env env) {
    // The constructor is the record-object constructor that JobBasics and JobSend also use.
    defineClass(env, {
        classId, "JobMinInfo", constructRecordObject<JobMinInfo>, &tag,
        {{"IDstr", callback<IDstr>}},
        propertiesOf<JobMinInfo>(properties),
    });
}

}  // namespace kqjs
