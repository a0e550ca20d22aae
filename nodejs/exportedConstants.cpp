// The constant objects on the module's exports: the farm server's own commands, the
// commands for the server and all its clients, and the job list's data levels, sort keys
// and status-filter bits.

#include "constantObjects.h"

namespace kqjs {

void exportConstants(Napi::Env env, Napi::Object exports) {
    exports.Set("KQCommand", listedConstants(env, {
        {"kqcmdNone", 0, "None"},
        {"kqcmdReloadAllConfig", 1, "Reload all config"},
        {"kqcmdLogDebugMainOn", 2, "Log DebugMain On"},
        {"kqcmdLogDebugJobsOn", 3, "Log DebugJobs On"},
        {"kqcmdLogDebugJobChecksOn", 4, "Log DebugJobChecks On"},
        {"kqcmdLogDebugThreadsOn", 5, "Log DebugThreads On"},
        {"kqcmdLogDebugWebsiteOn", 6, "Log DebugWebsite On"},
        {"kqcmdLogDebugNetworkOn", 7, "Log DebugNetwork On"},
        {"kqcmdLogDebugMainOff", 8, "Log DebugMain Off"},
        {"kqcmdLogDebugJobsOff", 9, "Log DebugJobs Off"},
        {"kqcmdLogDebugJobChecksOff", 10, "Log DebugJobChecks Off"},
        {"kqcmdLogDebugThreadsOff", 11, "Log DebugThreads Off"},
        {"kqcmdLogDebugWebsiteOff", 12, "Log DebugWebsite Off"},
        {"kqcmdLogDebugNetworkOff", 13, "Log DebugNetwork Off"},
        {"kqcmdSetTime", 14, "Change system time"},
        {"kqcmdLogDebugPluginsOn", 15, "Log DebugPlugins On"},
        {"kqcmdLogDebugDetailedOn", 16, "Log DebugDetailed On"},
        {"kqcmdLogDebugPluginsOff", 17, "Log DebugPlugins Off"},
        {"kqcmdLogDebugDetailedOff", 18, "Log DebugDetailed Off"},
        {"kqcmdLogThreadStatus", 19, "Log thread status"},
        // The farm gives the Python switches the texts of the plug-in switches.
        {"kqcmdLogDebugPythonOn", 20, "Log DebugPlugins On"},
        {"kqcmdLogDebugPythonOff", 21, "Log DebugPlugins Off"},
        {"kqcmdReloadAllConfig_ServerOnly", 22, "Reload all config - Server only"},
        {"kqcmdReloadClientsIni", 23, "Reload server cfg and clients.ini"},
    }));
    exports.Set("ServerCommand", listedConstants(env, {
        {"sNone", 0, "None"},
        {"sRestartServer", 1, "Restart Server"},
        {"sRestartClients", 2, "Restart all Clients"},
        {"sShutdownServer", 3, "Shutdown Server"},
        {"sRestartServerAndClients", 4, "Restart Server and Clients"},
        {"sShutdownServerAndClients", 5, "Shutdown Server and Clients"},
        {"sShutdownClients", 6, "Shutdown Clients"},
        {"sCollectDebugFull", 7, "Collect debug information for all jobs"},
        {"sBlockLicense", 8, "Block License for Artist"},
        {"sReturnLicense", 9, "Return License from Artist"},
        {"sDebugJobs", 10, "Debug Jobs of X"},
        {"sLogWOLStatus", 11, "Log auto-WOL status"},
    }));
    // What the job list holds of a job. JobList.getJobDataType reports a full record as 4.
    exports.Set("_dataIDs", constantSequence(env, 1, {"jlNone", "jlMinInfo", "jlBasic", "jlSend"}));
    exports.Set("_sortIDs", constantSequence(env, 1, {
        "sQueue", "sUser", "sDateSend", "sPriority", "sProject", "sCustomName", "sRenderApp", "sApproved",
        "sFramesLeft", "sFramesDone", "sTimeRemaining", "sStatus", "sScene", "sLayer", "sCamera", "sFrameTime",
    }));
    // The status-filter bits of jobSetFilter; isAll lets a job with any status flag pass.
    Napi::Object filter = constantFlags(env, {"isIdle", "isRendering", "isDisabled", "isWaitFor", "isFinished"});
    addConstant(filter, "isAll", 255);
    exports.Set("_filterIDs", filter);
}

}  // namespace kqjs
