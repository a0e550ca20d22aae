/*
 * Builds the KQGlobal script class, whose objects hold only tables of named numbers and have no
 * methods. A construct call attaches a native KQGlobal to the receiver and then sets six
 * properties on it: client commands, execute-job kinds, log levels, client status values, job
 * disable reasons and plug-in return codes. A plain call is routed through newInstance, so both
 * forms yield an object of the same shape. The tables are plain data properties, so scripts read a
 * value such as a command number directly from them.
 */
#include "kqGlobal.h"

#include "constantObjects.h"

namespace kqjs {
namespace {

// Commands for render clients: the command byte of TCP.clientSendCommand.
Napi::Object clientCommandConstants(Napi::Env env) {
    // Each row's number is the command byte sent to clients, written out rather than counted, so a
    // row can be renamed, retexted or marked deprecated without moving any other command's number;
    // renumbering a row changes which command a client receives. The closing name is passed to
    // listedConstants apart from the rows.
    return listedConstants(env, {
        {"cNone", 0, "None"},
        {"cAbortUNKNOWN", 1, "Abort"},
        {"cEnable", 2, "Enable"},
        {"cDisable", 3, "Disable"},
        {"cAllowLittle", 4, "Allow little jobs"},
        {"cForbitLittle", 5, "Forbit little jobs"},
        {"cUseWorking", 6, "Respect working hours"},
        {"cIgnoreWorking", 7, "Ignore working hours"},
        {"cRestartClientExe", 8, "Restart client executable"},
        {"cWOL", 9, "Wake up On Lan"},
        {"cRestartMachine", 10, "Restart machine"},
        {"cRestartMachineForce", 11, "Force restart machine"},
        {"cShutdownMachine", 12, "Shutdown machine"},
        {"cShutdownMachineForce", 13, "Force shutdown machine"},
        {"cWait15", 14, "Wait"},
        {"cAbortDisable", 15, "Abort & Disable"},
        {"cIgnoreCPU", 16, "Ignore current CPU usage"},
        {"cReserveCPUInteractive", 17, "Reserve CPU for interactive user"},
        {"cUseCPUInteractive", 18, "No 'Reserve CPU for interactive user'"},
        {"cShutdownClientAndService", 19, "Shutdown client and Service"},
        {"cReloadClientConfig", 20, "Reload client config"},
        {"cReloadUserConfig", 21, "Reload user config"},
        {"cReloadGlobalConfig", 22, "Reload global config"},
        {"cReloadAllConfig", 23, "Reload all config"},
        {"cConfigSearchForApplications", 24, "Search for render applications"},
        {"cUpdateServiceCfg", 25, "Update service config"},
        {"cInstallPlugins", 26, "(re-)Install Artist Workstation (kqSubmit Plugins, ...)"},
        {"cInstallService", 27, "(re-)Install kqService"},
        {"cShutdownClient", 28, "Shutdown kqClient"},
        {"cAbortOnReset", 29, "Abort on Reset"},
        {"cConfigSearchForApplicationsDelete_deprecated", 30, "Deprecated - Clear & renew render apps"},
        {"cTimeSync", 31, "Sync time with kqServer"},
        {"cShowProcessTree", 32, "Show process tree"},
        {"cAbortAfterFrame", 33, "Abort after frame"},
        {"cAbortAfterFrameDisable", 34, "Abort after Frame & Disable"},
        {"cInstallAll", 35, "(re-)Install All (kqService, Plugins, Startmenu, ...)"},
        {"cDoSpeedTest", 36, "Speedtest"},
        {"cDevDebug", 37, "Dev Debug"},
        {"cAbortNDeassign", 38, "Abort & Deassign All"},
        {"cAbortReservedClient", 39, "Abort - Reserved Client"},
        {"cAbortWorkinghours", 40, "Abort - Working Hours"},
        {"cAbortHighPriority", 41, "Abort - High Priority Job"},
        {"cAbortkqControl", 42, "Abort - kqControl"},
        {"cAbortAverage", 43, "Abort - Averaging"},
        {"cAbortLicenseBlock", 44, "Abort - Free License"},
        {"cAbortLocalMachine", 45, "Abort - Local Artist"},
        {"cAbortSystemMem", 46, "Abort - System memory low"},
        {"cAbortFreeze", 47, "Abort - renderer frozen"},
        {"cAbortHighCPU", 48, "Abort - high artist CPU usage"},
        {"cAbortFrameTime", 49, "Abort - max frame time exceeded"},
        {"cAbortJobDelete", 50, "Abort - Job Deleted"},
        {"cAbortJobDisabled", 51, "Abort - Job Disabled"},
        {"cResetIdleTime", 52, "Reset idle time"},
        {"cCommandLine", 53, "Custom Commandline"},
        {"cAbortLogError", 54, "Abort - Error found in render log"},
        {"cRestartMachineForce6Hours", 55, "Force restart machine (6 hours)"},
        {"cUnInstallAll", 56, "Un-Install All (kqService, Plugins, Startmenu, ...)"},
        {"cAbortAfterFrameShutdown", 57, "Abort after Frame & Shutdown"},
        {"cRestartMachineAfterRender", 58, "Restart machine after render segment finished"},
        {"cShutdownMachineAfterRender", 59, "Shutdown machine after render segment finished"},
        {"cCommandLineArtist", 60, "Custom Commandline for artist"},
    }, "cTotalClientCommands");
}

// Log levels; debug came later, with room left before it.
Napi::Object logLevelConstants(Napi::Env env) {
    // The second argument is the step between neighbouring names, 1 here just as it is 20 for the
    // job status values; debug is added on its own at 10 rather than following progress in the
    // sequence.
    Napi::Object levels = constantSequence(env, 1, {"critical", "error", "warning", "info", "progress"});
    addConstant(levels, "debug", 10);
    return levels;
}

// Script constructor of KQGlobal: the tables are set as own properties of each object it returns,
// not on the prototype.
napi_value construct(const Napi::CallbackInfo& info) {
    Napi::Env env = info.Env();
    // A plain call goes through newInstance, which makes the object by a construct call; its first
    // argument is passed on, although this function reads no argument.
    if (!info.IsConstructCall()) return newInstance<KQGlobal>(env, {info[0]}).first;
    Napi::Object self = info.This().As<Napi::Object>();
    // The native KQGlobal is attached before any table is set; the tables that follow are ordinary
    // properties on the same object, not accessors.
    wrapInstance(env, KQGlobal::classId, self, new KQGlobal);
    self.Set("ClientCommand", clientCommandConstants(env));
    // The kinds of an execute job (the render-application record's executeType).
    self.Set("executeJobType", constantSequence(env, 1, {"none", "once", "eachClient", "perFrame"}));
    // Property names such as logLvL are what scripts use to reach the tables, so renaming one
    // breaks every script that reads it.
    self.Set("logLvL", logLevelConstants(env));
    // A render client's status, numbered as the client status texts.
    self.Set("ClientStatusList", constantSequence(env, 1, {
        "sOff", "sFree", "sDisabled", "sRendering", "sRenderingSuccessful", "sAborted", "sCrashed",
        "sDisabledAllowLittle", "sRenderingStarting", "sNoLicense", "sPermanentCrashed", "sClientFreeze",
        "sAbortedDisable", "sAbortedLowMemory", "sAbortedFrozen", "sAbortedHighUserCPU", "sAbortedFrameTime",
        "sAbortedWorkinghours", "sAbortedReservedClient", "sAbortedHighPriority", "sAbortedkqControl",
        "sAbortedAverage", "sAbortedLicenseBlock", "sAbortedLocalMachine", "sAbortedProcessFound",
        "sRenderingSuccessfulNoNewJob", "sDisabledWorkinghours", "sDisabledWorkinghoursAllowLittle",
        "sDisabledKeepDisabled", "sCrashedKSOLogError",
    }));
    // Why a render client takes no job, numbered as the disable-reason texts.
    self.Set("ClientStatusJob", constantSequence(env, 1, {
        "sjNone", "sjHighCpuUsage", "sjWorkingHours", "sjSatelliteRendering", "sjWait", "sjLowMemory", "sjInWOL",
        "sjUserLoggedOff", "sjShutdown", "sjInWOLBroken", "sjAbortProcess", "sjClientOff", "sjClientLost",
        "sjUITakeOver", "sjDeferMode", "sjVmBooting", "sjVmCreating", "sjMacRestart", "sjMacShutdown",
        "sjAppRestart", "sjAppShutdown", "sjShutdownExtern",
    }));
    // Return codes of the farm's plug-ins.
    self.Set("pluginReturn", constantSequence(env, 1, {
        "rUnknownError", "rSuccessful", "rFileNotFound", "rFileFailedToOpen", "rUnsupportedFormat",
        "rKQDataVersionConflict", "rCError", "rMemError", "rPluginFileMissing", "rPluginLoadError",
        "rSuccessfulIgnoreNoJobs", "rOtherError", "rWrongFileSize", "rNoImageDimensions", "rDataError",
        "rImageDimensionsToLarge", "rRequireFullLoad", "rNoPluginforFileType", "rPythonError", "rFileSizeToSmall",
        "rDebugCompile", "rIsPlaceHolderFile", "rFileFailedToSave", "rSuccessfulRetryLoad", "rFileBuffertoSmall",
        "rNoImageOutput", "rAbsolutePathsRequired", "rLoadEndOfFileOnly", "rSuccessfulPython",
    }));
    // Returning the receiver makes the wrapped and filled object the result of the construct call.
    return self;
}

}  // namespace

// The class is defined with no methods and no accessors; only the construct call gives its objects
// any content.
void KQGlobal::Init(Napi::Env env) { defineClass(env, {classId, "KQGlobal", callback<construct>, &tag, {}, {}}); }

}  // namespace kqjs
