/*
 * Registers the JobSend script class over a full _JobSend record. Its property table joins the
 * sequence, submit and basics tables, each moved to its place in the record, with the run-time
 * table defined here. Its methods cover client assignment, frame-number conversion and preview
 * file names, followed by the shared basics, custom-data, split and option methods. Each method
 * reads the receiver's record through jobOf, checks its arguments with require and forwards to the
 * record's own functions, so the numbering rules live in the record, not here.
 */
#include "jobSend.h"

#include "jobBasicsMethods.h"
#include "jobPropertyTables.h"
#include "scriptValues.h"
#include "settingsMethods.h"

#include "kqNumbers.h"

#include <cstddef>

namespace kqjs {
namespace {

using K = FieldKind;
using A = Accepts;
using kqJ::_JobSend;

// What the server learns while the job runs, after the settings in the record. Every
// setter throws on a value of the wrong type, with the farm's text.
constexpr std::array<PropertyRow, 52> runInfo = {{
    {"submitMachine", K::wideText, offsetof(_JobSend, submitMachine), 25, A::string,
     "submitMachine expects String (Machine that submitted the job)"},
    {"seqDivideEnabled", K::flagByte, offsetof(_JobSend, seqDivideEnabled), 0, A::boolean,
     "seqDivideEnabled expects Boolean "},
    {"disabled", K::flagByte, offsetof(_JobSend, disabled), 0, A::boolean, "disabled expects Boolean "},
    {"jobFilesFolderName", K::wideText, offsetof(_JobSend, jobFilesFolderName), 250, A::string,
     "jobFilesFolderName expects String "},
    {"localTexturesCount", K::int32, offsetof(_JobSend, localTexturesCount), 0, A::int32,
     "localTexturesCount expects Int32 "},
    {"localTexturesSizeMB", K::int32, offsetof(_JobSend, localTexturesSizeMB), 0, A::int32,
     "localTexturesSizeMB expects Int32 "},
    {"errorCountServer", K::int8, offsetof(_JobSend, info.errorCountServer), 0, A::int32,
     "errorcountserver expects Int32 "},
    {"errorCount", K::int8, offsetof(_JobSend, info.errorCount), 0, A::int32, "errorcount expects Int32 "},
    {"logCount", K::int16, offsetof(_JobSend, info.logCount), 0, A::int32, "logCount expects Int32 "},
    {"infoTotalSend", K::int16, offsetof(_JobSend, info.infoTotalSend), 0, A::int32, "infoTotalSend expects Int32 "},
    {"infoTotalCrashed", K::int16, offsetof(_JobSend, info.infoTotalCrashed), 0, A::int32,
     "infoTotalCrashed expects Int32 "},
    {"infoTotalAborted", K::int16, offsetof(_JobSend, info.infoTotalAborted), 0, A::int32,
     "infoTotalAborted expects Int32 "},
    {"infoAverageClients", K::float32, offsetof(_JobSend, info.infoAverageClients), 0, A::number,
     "infoAverageClients expects Number "},
    {"infoAverageClientPS", K::float32, offsetof(_JobSend, info.infoAverageClientPS), 0, A::number,
     "infoAverageClientps expects Number "},
    {"infoAverageFrameTime", K::int32, offsetof(_JobSend, info.infoAverageFrameTime), 0, A::int32,
     "infoAverageFrameTime expects Int32 "},
    {"infoAnalyse_done", K::flagByte, offsetof(_JobSend, info.infoAnalyse_done), 0, A::boolean,
     "infoanalyse_done expects Boolean "},
    {"infoAnalyse_error", K::uint8, offsetof(_JobSend, info.infoAnalyse_error), 0, A::number,
     "infoanalyse_error expects Number "},
    {"infoAnalyse_warning", K::uint8, offsetof(_JobSend, info.infoAnalyse_warning), 0, A::number,
     "infoanalyse_warning expects Number "},
    {"infoAnalyse_info", K::uint8, offsetof(_JobSend, info.infoAnalyse_info), 0, A::number,
     "infoanalyse_info expects Number "},
    {"infoTotalLimitsReached", K::int16, offsetof(_JobSend, info.infoTotalLimitsReached), 0, A::int32,
     "infototallimitsreached expects Int32 "},
    {"lastSettingsChanged", K::time, offsetof(_JobSend, info.lastSettingsChanged), 0, A::date,
     "lastsettingschanged expects Date "},
    {"lastInfoChanged", K::time, offsetof(_JobSend, info.lastInfoChanged), 0, A::date, "lastinfochanged expects Date "},
    {"lastErrorEmail", K::time, offsetof(_JobSend, info.lastErrorEmail), 0, A::date, "lastErrorEmail expects Date "},
    {"rendertime_seconds", K::int64, offsetof(_JobSend, info.rendertime_seconds), 0, A::int32,
     "rendertime_seconds expects Int32 "},
    {"renderTime_PS", K::int64, offsetof(_JobSend, info.renderTime_PS), 0, A::int32, "rendertime_ps expects Int32 "},
    {"renderTime_Ghz_h", K::float32, offsetof(_JobSend, info.renderTime_Ghz_h), 0, A::number,
     "rendertime_ghz_h expects Number "},
    {"framesDone", K::int32, offsetof(_JobSend, info.framesDone), 0, A::int32, "framesdone expects Int32 "},
    {"status", K::uint8, offsetof(_JobSend, info.status), 0, A::int32, "status expects Int32 "},
    {"timeFinished", K::time, offsetof(_JobSend, info.timeFinished), 0, A::date, "timeFinished expects Date "},
    {"userApproved", K::flagByte, offsetof(_JobSend, info.userApproved), 0, A::boolean,
     "userApproved expects Boolean "},
    {"scriptPreviewExecuted", K::flagByte, offsetof(_JobSend, info.scriptPreviewExecuted), 0, A::boolean,
     "scriptpreviewexecuted expects Boolean "},
    {"previewStart", K::int32, offsetof(_JobSend, info.previewStart), 0, A::int32, "previewstart expects Int32 "},
    {"rendertime_remaining_seconds", K::int64, offsetof(_JobSend, rendertime_remaining_seconds), 0, A::int32,
     "rendertime_remaining_seconds expects Int32 "},
    {"renderTime_remaining_PS", K::int64, offsetof(_JobSend, renderTime_remaining_PS), 0, A::int32,
     "rendertime_remaining_ps expects Int32 "},
    {"framesLeft", K::int32, offsetof(_JobSend, framesLeft), 0, A::int32, "framesleft expects Int32 "},
    {"framesTotal", K::int32, offsetof(_JobSend, framesTotal), 0, A::int32, "framesTotal expects Int32 "},
    {"framesTotalNonMulti", K::int32, offsetof(_JobSend, framesTotalNonMulti), 0, A::int32,
     "framestotalnonmulti expects Int32 "},
    {"framesPlaceholderFound", K::int32, offsetof(_JobSend, framesPlaceholderFound), 0, A::int32,
     "framesplaceholderfound expects Int32 "},
    {"framesUnAssignedFoundNr", K::int32, offsetof(_JobSend, framesUnAssignedFoundNr), 0, A::int32,
     "framesunassignedfoundnr expects Int32 "},
    {"lastFrameDone", K::int32, offsetof(_JobSend, lastFrameDone), 0, A::int32, "lastframedone expects Int32 "},
    {"clientsRenderingCount", K::int16, offsetof(_JobSend, clientsRenderingCount), 0, A::int32,
     "clientsrenderingcount expects Int32 "},
    {"averageMemoryUsage", K::int32, offsetof(_JobSend, averageMemoryUsage), 0, A::int32,
     "averagememoryusage expects Int32 "},
    {"fileserverTimeDifference", K::uint16, offsetof(_JobSend, fileserverTimeDifference), 0, A::int32,
     "fileservertimedifference expects Int32 "},
    {"fileserverTimeDifferenceOffset", K::int16, offsetof(_JobSend, fileserverTimeDifferenceOffset), 0, A::int32,
     "fileservertimedifferenceoffset expects Int32 "},
    {"check_interval", K::int32, offsetof(_JobSend, check_interval), 0, A::int32, "check_interval expects Int32 "},
    {"check_lastExecution", K::time, offsetof(_JobSend, check_lastExecution), 0, A::date,
     "check_lastexecution expects Date "},
    {"check_next_seconds", K::int32, offsetof(_JobSend, check_next_seconds), 0, A::int32,
     "check_next_seconds expects Int32 "},
    {"nextCheck", K::time, offsetof(_JobSend, nextCheck), 0, A::date, "nextCheck expects Date "},
    {"clientNeed", K::float32, offsetof(_JobSend, clientNeed), 0, A::int32, "clientneed expects Int32 "},
    {"isRendering", K::flagByte, offsetof(_JobSend, isRendering), 0, A::boolean, "isrendering expects Boolean "},
    {"queueIDAtServer", K::int32, offsetof(_JobSend, queueIDAtServer), 0, A::int32, "queueidatserver expects Int32 "},
    {"foldersearchtime", K::uint16, offsetof(_JobSend, foldersearchtime), 0, A::int32,
     "foldersearchtime expects Int32 "},
}};

// The sequence settings first, then the submit settings, the basics and the run-time
// information: the order scripts enumerate.
constexpr auto properties = joined(atBase(jobProperties::sequence, offsetof(_JobSend, basics.scene)),
                                   atBase(jobProperties::submit, offsetof(_JobSend, submit)),
                                   atBase(jobProperties::basics, offsetof(_JobSend, basics)), runInfo);
// The 52 run-time rows plus 32 basics, 15 submit and 6 sequence rows make 105, so a row added to
// or dropped from any table stops the build until this count is updated.
static_assert(properties.size() == 105);
// The combined table is checked against the whole _JobSend, since atBase has moved the shared rows
// to their offsets inside it.
static_assert(fieldsFit(properties, sizeof(_JobSend)));

kqJ::_JobSend& jobOf(const Napi::CallbackInfo& info) {
    // recordOf<JobSend> gives the start of the receiver's record, read here with the full _JobSend
    // layout.
    return *reinterpret_cast<kqJ::_JobSend*>(recordOf<JobSend>(info));
}

// ---- Client assignment: numbers outside the record's 1,500 entries read false or
// undefined and are refused for writing.

bool isClientNumber(int32_t client) { return client >= 0 && client < kqJ::_JobSend::clientCapacity; }

napi_value clientAssigned(const Napi::CallbackInfo& info) {
    const kqJ::_JobSend& job = jobOf(info);
    require(info, isInt32(info[0]), "clientAssigned expects Int32 (clientNumber)");
    const int32_t client = int32Of(info[0]);
    // With 1,500 entries, clientAssigned(1499) reads the last entry, while clientAssigned(1500) or
    // clientAssigned(-1) stops at isClientNumber and answers false without indexing the array.
    return Napi::Boolean::New(info.Env(), isClientNumber(client) && job.clients[client].assigned != 0);
}

napi_value clientAssigned_Set(const Napi::CallbackInfo& info) {
    kqJ::_JobSend& job = jobOf(info);
    require(info, isInt32(info[0]) && isInt32(info[1]),
            "clientAssigned_Set expects Int32, Int32 (clientNumber, Value)");
    const int32_t client = int32Of(info[0]);
    // Unlike reading, a number outside the range throws here, after the type check and before any
    // write, so the record is left untouched.
    require(info, isClientNumber(client), "clientAssigned_Set expects a client number from 0 to 1499");
    // Any nonzero Int32 is stored as 1 and zero as 0, so 7 and -1 both mark the client as
    // assigned.
    job.clients[client].assigned = int32Of(info[1]) != 0 ? 1 : 0;
    return nullptr;
}

// The entry's first byte, whatever valueID asks for: nothing tells what the other bytes
// of an entry hold.
napi_value clientValue_Get(const Napi::CallbackInfo& info) {
    const kqJ::_JobSend& job = jobOf(info);
    require(info, isInt32(info[0]) && isInt32(info[1]), "clientValue_Get expects Int32, Int32 (clientNumber, valueID)");
    const int32_t client = int32Of(info[0]);
    // A client number outside the range returns undefined rather than false.
    if (!isClientNumber(client)) return nullptr;
    return Napi::Number::New(info.Env(), job.clients[client].assigned);
}

// ---- Frame numbers and previews, by the record's own rules (which hold a zero step, an
// empty or reversed sequence and zero counters to defined answers).

napi_value fileNumber2jobNumber(const Napi::CallbackInfo& info) {
    const kqJ::_JobSend& job = jobOf(info);
    require(info, info[0].IsNumber() && isInt32(info[1]),
            "fileNumber2jobNumber expects Number, Int32 (filenumber, MultiFrameID)");
    const double fileNumber = toInt32(info[0].As<Napi::Number>().DoubleValue());
    // The multi-frame ID keeps only its low 8 bits and is read as signed, so 255 becomes -1 and
    // 256 becomes 0.
    const auto multiID = qint8(uint8_t(int32Of(info[1])));
    return Napi::Number::New(info.Env(), kqClampToInt32(job.fileNumber2jobNumber(fileNumber, multiID)));
}

napi_value jobNumber2fileNumber(const Napi::CallbackInfo& info) {
    const kqJ::_JobSend& job = jobOf(info);
    require(info, isInt32(info[0]), "jobNumber2fileNumber expects Int32 (jobNumber)");
    // Only the file number comes back; jobNumber2multiID below runs the same conversion to get the
    // multi-frame ID instead.
    return Napi::Number::New(info.Env(), job.jobNumber2fileNumber(int32Of(info[0])));
}

napi_value jobNumber2multiID(const Napi::CallbackInfo& info) {
    const kqJ::_JobSend& job = jobOf(info);
    require(info, isInt32(info[0]), "jobNumber2multiID expects Int32 (jobNumber)");
    // multiID starts at 0 and is passed as the out-parameter of the conversion, and the file
    // number the call returns is dropped.
    qint8 multiID = 0;
    job.jobNumber2fileNumber(int32Of(info[0]), &multiID);
    return Napi::Number::New(info.Env(), multiID);
}

napi_value previewID2FrameNr(const Napi::CallbackInfo& info) {
    const kqJ::_JobSend& job = jobOf(info);
    require(info, isInt32(info[0]), "previewID2FrameNr expects Int32 (id)");
    // The id goes unchanged to the record's mapping, and its frame number comes back as a Number.
    return Napi::Number::New(info.Env(), job.previewID2FrameNr(int32Of(info[0])));
}

template <QString (kqJ::_JobSend::*Name)(int) const>
napi_value previewName(const Napi::CallbackInfo& info, const char* refusal) {
    const kqJ::_JobSend& job = jobOf(info);
    require(info, isInt32(info[0]), refusal);
    // Name is a member pointer to one of the record's preview file-name functions, so
    // previewFilenameThumbnail, previewFilenameRGB and previewFilenameA share this body and differ
    // only in the member and the refusal text.
    return scriptText(info.Env(), (job.*Name)(int32Of(info[0])));
}

napi_value previewFilenameThumbnail(const Napi::CallbackInfo& info) {
    return previewName<&kqJ::_JobSend::previewFilenameThumbnail>(info, "previewFilenameThumbnail expects Int32 (id)");
}

napi_value previewFilenameRGB(const Napi::CallbackInfo& info) {
    return previewName<&kqJ::_JobSend::previewFilenameRGB>(info, "previewFilenameRGB expects Int32 (id)");
}

napi_value previewFilenameA(const Napi::CallbackInfo& info) {
    return previewName<&kqJ::_JobSend::previewFilenameA>(info, "previewFilenameA expects Int32 (id)");
}

std::vector<MethodSpec> methods() {
    using namespace jobBasicsMethods;
    // Registration order puts the JobSend-only methods first, then the shared wait-list, channel,
    // ID and scene methods, then custom data, the split and last the option methods; JobBasics
    // lists the split before custom data.
    std::vector<MethodSpec> all = {
        {"clientAssigned", callback<clientAssigned>},
        {"clientAssigned_Set", callback<clientAssigned_Set>},
        {"clientValue_Get", callback<clientValue_Get>},
        {"fileNumber2jobNumber", callback<fileNumber2jobNumber>},
        {"jobNumber2fileNumber", callback<jobNumber2fileNumber>},
        {"jobNumber2multiID", callback<jobNumber2multiID>},
        {"previewID2FrameNr", callback<previewID2FrameNr>},
        {"previewFilenameThumbnail", callback<previewFilenameThumbnail>},
        {"previewFilenameRGB", callback<previewFilenameRGB>},
        {"previewFilenameA", callback<previewFilenameA>},
    };
    for (const MethodSpec& method : waitChannelAndNameMethods<JobSend>()) all.push_back(method);
    for (const MethodSpec& method : settingsMethods::customDataMethods<JobSend>()) all.push_back(method);
    all.push_back({"splitImageFileInto_DirFileExt", callback<splitImageFileInto_DirFileExt<JobSend>>});
    // Only JobSend registers the option methods; JobBasics has none.
    for (const MethodSpec& method : settingsMethods::optionMethods<JobSend>()) all.push_back(method);
    return all;
}

}  // namespace

void JobSend::Init(Napi::Env env) {
    // JobSend objects are built like the other record objects, while views of list entries come
    // from JobList's getJobSend.
    defineClass(env, {classId, "JobSend", constructRecordObject<JobSend>, &tag, methods(),
                      propertiesOf<JobSend>(properties)});
}

}  // namespace kqjs
