/*
 * Builds the kqJob script class: a construct call wraps the receiver and sets four constant tables
 * on it (job log entry types, option indexes, parameter indexes and status values), and its two
 * methods make free-standing JobBasics and SettingsOnly objects. Registration first runs
 * initJobClasses, then defines kqJob. The factory methods check only that they are called on a
 * kqJob, then hand the whole call to the factory of the class they make.
 */
#include "kqJob.h"

#include "constantObjects.h"
#include "jobBasics.h"
#include "jobClasses.h"
#include "settingsOnly.h"

#include "records/kqLogMessage.h"

namespace kqjs {
namespace {

// Types of the entries of a job's log (the word that opens each entry).
Napi::Object logMessageConstants(Napi::Env env) {
    // Every log entry row shares this one text; only the name and the value come from the list.
    constexpr const char* none = "";
// KQ_LOG_MESSAGES expands this macro once per log entry type with its name and value; #name turns
// the name into the key string, so the script names are exactly the names in the record header.
#define KQ_LOG_MESSAGE_ROW(name, value) {#name, value, none},
    return listedConstants(env, {KQ_LOG_MESSAGES(KQ_LOG_MESSAGE_ROW)});
#undef KQ_LOG_MESSAGE_ROW
}

// Indexes of the option bytes of the job settings (kqOption, kqOption_Set). Most texts end
// with a backslash and a zero before their closing quote, as the farm writes them.
Napi::Object optionConstants(Napi::Env env) {
    // The numbers index the option bytes of the settings, so each row keeps its number even when
    // marked unused or deprecated.
    return listedConstants(env, {
        {"kqoAbortLowJobs", 0, "Abort Jobs with Lower Priority\\0"},
        {"kqoIgnoreCrashes", 1, "Ignore Crashes\\0"},
        {"kqoAutoApprove", 2, "Auto Approve Job\\0"},
        {"kqoSendSMS_Deprecated", 3, "unused"},
        {"kqoPreviewRendering", 4, "Render Preview First\\0"},
        {"kqoNoWebsiteJpegs", 5, "Do Not Show Preview Jpegs\\0"},
        {"kqoNoFrameChecking", 6, "Do Not Check For Frames\\0"},
        {"kqoLittleJob", 7, "Little Job\\0"},
        {"kqoMultipleInstances_DeprecatedB", 8, "unused"},
        {"kqoKeepSceneOpen", 9, "Keep Scene Open"},
        {"kqoAllowToDeleteCrashedFrame", 10, "Allow to Delete Crashed Frames\\0"},
        {"kqoLocalSceneCopy", 11, "Allow Local Scene Copy\\0"},
        {"kqoTextureReplacements", 12, "Allow Texture Replacement\\0"},
        {"kqoLocalRenderOut", 13, "Allow Local Render Out\\0"},
        {"kqoPreviewGamma22", 14, "Preview Gamma 2.2\\0"},
        {"kqoCropEXR", 15, "Crop EXR\\0"},
        {"kqoMultiOSScene", 16, "Multi OS Scenes\\0"},
        {"kqoNoProcessTreeCheck", 17, "No Process Tree Check\\0"},
        {"kqoOverwriteExisting", 18, "Overwrite existing files\\0"},
        {"kqoNoFreezeDetection", 19, "No Freeze Detection\\0"},
        {"kqoIsGPURender", 20, "GPU required\\0"},
        {"kqoDisStartToEnd", 21, "Distribute Start To End\\0"},
        {"kqoPreviewContiguous", 22, "Preview- Contiguous Frames\\0"},
        {"kqoAutoRequiredMem", 23, "Auto-get Required Memory\\0"},
        {"kqoIsOverrideSize_Deprecated", 24, "Override Image Size Deprecated\\0"},
        {"kqoIsOverrideType_Deprecated", 25, "Override Image Type Deprecated\\0"},
        {"kqoNoPerFrameLoop", 26, "No Frame by Frame Loop\\0"},
        {"kqoOverrideImageSize_Deprecated", 27, "Override Image Size\\0"},
        {"kqoLogWorkload", 28, "Log Render Workload\\0"},
    }, "kqoTotalkqOptions");
}

// Indexes of the integer parameters of the job settings (kqParam, kqParam_Set).
Napi::Object parameterConstants(Napi::Env env) {
    // Each number picks one integer parameter of the settings, from 0 up to 16.
    return listedConstants(env, {
        {"kqpPreviewNumberOfFrames", 0, "Number of Preview frames\\0"},
        {"kqpMaxClientsAtATime", 1, "Max Clients At A Time\\0"},
        {"kqpRequiredMemoryGB", 2, "Required Memory (GB)\\0"},
        {"kqpMaxFrameTime", 3, "Max Frame Time (minutes)\\0"},
        {"kqpMinFileSizeKb", 4, "Min File Size Kb\\0"},
        {"kqpMaxCrashes", 5, "Max Crashes\\0"},
        {"kqpMaxLimitsReached", 6, "Max Thresholds\\0"},
        {"kqpVerboseLevel", 7, "Render Verbose\\0"},
        {"kqpRenderQuality", 8, "Render Quality\\0"},
        {"kqpColor", 9, "Color\\0"},
        {"kqApproveJob", 10, "Approve Job\\0"},
        {"kqReExecute", 11, "Re-Execute Job After Hours\\0"},
        {"kqpMultipleInstances", 12, "Start Multiple Instances\\0"},
        {"kqpOverrideImageWidth", 13, "Override Image Width\\0"},
        {"kqpOverrideImageHeight", 14, "Override Image Height\\0"},
        {"kqpOverrideCoreCount", 15, "Restrict Core Count\\0"},
        {"kqpOverrideMemoryGB", 16, "Restrict Memory (GB)\\0"},
    }, "kqpTotalkqParameter");
}

// A job's status values (the JobSend property `status`): steps of 20, and two states
// between them that came later.
Napi::Object statusConstants(Napi::Env env) {
    // Names take values 20 apart in list order; the two later states are added after the sequence
    // so that no listed name changes its value.
    Napi::Object status = constantSequence(env, 20, {
        "sNone", "sFirstCheck", "sWaitForJobs", "sScriptPreRender", "sPreviewRender", "sWaitForApprovalMain",
        "sMainRender", "sScriptPostRender", "sWaitForApprovalDone", "sScriptFinished", "sFinished",
    });
    addConstant(status, "sScriptAfterPreview", 90);
    addConstant(status, "sWaitForJobsAfterPreview", 110);
    return status;
}

napi_value construct(const Napi::CallbackInfo& info) {
    Napi::Env env = info.Env();
    // A plain kqJob(x) goes through newInstance, which makes the object by a construct call, so
    // both forms return the same kind of object.
    if (!info.IsConstructCall()) return newInstance<KqJob>(env, {info[0]}).first;
    Napi::Object self = info.This().As<Napi::Object>();
    wrapInstance(env, KqJob::classId, self, new KqJob);
    self.Set("_logMessage", logMessageConstants(env));
    self.Set("_kqOptions", optionConstants(env));
    self.Set("_kqParam", parameterConstants(env));
    self.Set("_Status", statusConstants(env));
    return self;
}

// The factories make objects of their own; the receiver only has to be a kqJob.
template <Napi::Value (*Factory)(const Napi::CallbackInfo&)>
napi_value jobFactory(const Napi::CallbackInfo& info) {
    // Called only for its check of the receiver; its result is unused, and the factory works from
    // the call alone.
    receiver<KqJob>(info);
    return Factory(info);
}

}  // namespace

void KqJob::Init(Napi::Env env) {
    // The six job-record classes are registered first, so the classes the two factories make exist
    // before kqJob does.
    initJobClasses(env);
    // Two methods and no accessors; JobBasics supplies its own factory, while SettingsOnly's comes
    // from newByFactory.
    defineClass(env, {
        classId, "kqJob", callback<construct>, &tag,
        {{"getClass_JobBasics", callback<jobFactory<JobBasics::Factory>>},
         {"getClass_SettingsOnly", callback<jobFactory<newByFactory<SettingsOnly>>>}},
        {},
    });
}

}  // namespace kqjs
