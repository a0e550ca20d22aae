#pragma once
// Entries of a job's log: each opens with a 32-bit word, its type.

#include <QtGlobal>
#include <cstddef>

namespace kqJ {

// The types of job log entries, as name and value; 12 and 16 are not used. One list makes
// the enumeration here and the constants scripts see.
#define KQ_LOG_MESSAGES(X) \
    X(lUnknown, 0) \
    X(lAbortedReservedClients, 1) \
    X(lEnable, 2) \
    X(lDisable, 3) \
    X(lDisableAbort, 4) \
    X(lApprove, 5) \
    X(lDisApprove, 6) \
    X(lDelete, 7) \
    X(lAbort, 8) \
    X(lCheck, 9) \
    X(lReset, 10) \
    X(lResetNDelete, 11) \
    X(lChangeClientAssignment, 13) \
    X(lClientRenderSuccessful, 14) \
    X(lClientRenderAborted, 15) \
    X(lAutoDeleteAfterDays, 17) \
    X(lFramesDeleted, 18) \
    X(lAllFramesAssigned, 19) \
    X(lSeqDivAdjusted, 20) \
    X(lReceiveJob, 21) \
    X(lChangeSettings, 22) \
    X(lDeleteFinished_deprecated, 23) \
    X(lDeleteDisabled_deprecated, 24) \
    X(lClearErrormessages, 25) \
    X(lsetSoftX32, 26) \
    X(lsetSoftX64, 27) \
    X(lsetSoftXAll, 28) \
    X(lmoveJobs, 29) \
    X(lmarkFinished, 30) \
    X(lDeassignClients, 31) \
    X(lEmitChange, 32) \
    X(lExportDebug, 33) \
    X(lClientRenderAbortedLowMem, 34) \
    X(lClientRenderAbortedFrozen, 35) \
    X(lClientRenderError, 36) \
    X(lClientWait, 37) \
    X(lClientRenderAbortedHighCpu, 38) \
    X(lAbortedFrameTime, 39) \
    X(lAbortLowPriority, 40) \
    X(lClientSegmentLessThanXs, 41) \
    X(lClearErrormessagesEnable, 42) \
    X(lFirstCheck, 43) \
    X(lClientRenderAbortedWorkinghours, 44) \
    X(lClientRenderAbortedProcessFound, 45) \
    X(lClientRenderAbortedReservedClient, 46) \
    X(lClientRenderAbortedHighPriorityJob, 47) \
    X(lClientRenderAbortedkqControl, 48) \
    X(lClientRenderAbortedAveraging, 49) \
    X(lClientRenderAbortedLicenseBlock, 50) \
    X(lClientRenderAbortedLocalMachine, 51) \
    X(lDisableManyCrashes, 52) \
    X(lDisableNoFrames, 53) \
    X(lDisableNoOutputDir, 54) \
    X(lDisableUNCFailed, 55) \
    X(lDisableNoDriveSpace, 56) \
    X(lClientAssignmentLost, 57) \
    X(lClientAssignmentWrong, 58) \
    X(lViewJobInfo, 59) \
    X(lClientKSOClose, 60) \
    X(lClientRenderAbortedDisabled, 61) \
    X(lChangeSettingsSequence, 62) \
    X(lWaitForFinished, 63) \
    X(lDisableManyLimitsReached, 64) \
    X(lAutoDeleteMaxReached, 65) \
    X(lCrashedKSOLogError, 66) \
    X(lDevDebugJob, 67) \
    X(lSetStatePostRenderScript, 68) \
    X(lSetStateFinishedScript, 69) \
    X(lReassignDeassigned, 70) \
    X(lClientRenderSuccessfulNoFrames, 71) \
    X(lFrameSendTooManyTimes, 72) \
    X(lDisable3TimesMoreSend, 73) \
    X(lStatusChange, 74) \
    X(lStatusChangeRequest, 75) \
    X(lSetParentjobFrameSet, 76)

enum _logMessage : quint32 {
#define KQ_LOG_MESSAGE_ENUMERATOR(name, value) name = value,
    KQ_LOG_MESSAGES(KQ_LOG_MESSAGE_ENUMERATOR)
#undef KQ_LOG_MESSAGE_ENUMERATOR
};

// The head of a job log entry: its type word. What follows it in an entry is not read
// here. A type word from a file may hold any value, also one without a name.
struct _LogMessage {
    _logMessage logType;
};
static_assert(sizeof(_LogMessage) == 4 && offsetof(_LogMessage, logType) == 0);

}  // namespace kqJ
