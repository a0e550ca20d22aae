#pragma once
// Entries of a job's log: each opens with a 32-bit word, its type.

#include <QtGlobal>
#include <cstddef>

namespace kqJ {

// The types of job log entries; 12 and 16 are not used.
enum _logMessage : quint32 {
    lUnknown = 0,
    lAbortedReservedClients = 1,
    lEnable = 2,
    lDisable = 3,
    lDisableAbort = 4,
    lApprove = 5,
    lDisApprove = 6,
    lDelete = 7,
    lAbort = 8,
    lCheck = 9,
    lReset = 10,
    lResetNDelete = 11,
    lChangeClientAssignment = 13,
    lClientRenderSuccessful = 14,
    lClientRenderAborted = 15,
    lAutoDeleteAfterDays = 17,
    lFramesDeleted = 18,
    lAllFramesAssigned = 19,
    lSeqDivAdjusted = 20,
    lReceiveJob = 21,
    lChangeSettings = 22,
    lDeleteFinished_deprecated = 23,
    lDeleteDisabled_deprecated = 24,
    lClearErrormessages = 25,
    lsetSoftX32 = 26,
    lsetSoftX64 = 27,
    lsetSoftXAll = 28,
    lmoveJobs = 29,
    lmarkFinished = 30,
    lDeassignClients = 31,
    lEmitChange = 32,
    lExportDebug = 33,
    lClientRenderAbortedLowMem = 34,
    lClientRenderAbortedFrozen = 35,
    lClientRenderError = 36,
    lClientWait = 37,
    lClientRenderAbortedHighCpu = 38,
    lAbortedFrameTime = 39,
    lAbortLowPriority = 40,
    lClientSegmentLessThanXs = 41,
    lClearErrormessagesEnable = 42,
    lFirstCheck = 43,
    lClientRenderAbortedWorkinghours = 44,
    lClientRenderAbortedProcessFound = 45,
    lClientRenderAbortedReservedClient = 46,
    lClientRenderAbortedHighPriorityJob = 47,
    lClientRenderAbortedkqControl = 48,
    lClientRenderAbortedAveraging = 49,
    lClientRenderAbortedLicenseBlock = 50,
    lClientRenderAbortedLocalMachine = 51,
    lDisableManyCrashes = 52,
    lDisableNoFrames = 53,
    lDisableNoOutputDir = 54,
    lDisableUNCFailed = 55,
    lDisableNoDriveSpace = 56,
    lClientAssignmentLost = 57,
    lClientAssignmentWrong = 58,
    lViewJobInfo = 59,
    lClientKSOClose = 60,
    lClientRenderAbortedDisabled = 61,
    lChangeSettingsSequence = 62,
    lWaitForFinished = 63,
    lDisableManyLimitsReached = 64,
    lAutoDeleteMaxReached = 65,
    lCrashedKSOLogError = 66,
    lDevDebugJob = 67,
    lSetStatePostRenderScript = 68,
    lSetStateFinishedScript = 69,
    lReassignDeassigned = 70,
    lClientRenderSuccessfulNoFrames = 71,
    lFrameSendTooManyTimes = 72,
    lDisable3TimesMoreSend = 73,
    lStatusChange = 74,
    lStatusChangeRequest = 75,
    lSetParentjobFrameSet = 76,
};

// The head of a job log entry: its type word. What follows it in an entry is not read
// here. A type word from a file may hold any value, also one without a name.
struct _LogMessage {
    _logMessage logType;
};
static_assert(sizeof(_LogMessage) == 4 && offsetof(_LogMessage, logType) == 0);

}  // namespace kqJ
