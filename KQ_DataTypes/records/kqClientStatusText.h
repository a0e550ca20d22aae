#pragma once
// The codes a render client's status records hold and their texts: the status of a
// job-thread slot and the reasons a client takes no job. The records build their own
// texts from these (kqClientStatus.h).

#include <QString>
#include <QtGlobal>

// Status of a job-thread slot (the slot's clientStatus byte).
enum ClientStatusList {
    sOff = 0,
    sFree = 1,
    sDisabled = 2,
    sRendering = 3,
    sRenderingSuccessful = 4,
    sAborted = 5,
    sCrashed = 6,
    sDisabledAllowLittle = 7,
    sRenderingStarting = 8,
    sNoLicense = 9,
    sPermanentCrashed = 10,
    sClientFreeze = 11,
    sAbortedDisable = 12,
    sAbortedLowMemory = 13,
    sAbortedFrozen = 14,
    sAbortedHighUserCPU = 15,
    sAbortedFrameTime = 16,
    sAbortedWorkinghours = 17,
    sAbortedReservedClient = 18,
    sAbortedHighPriority = 19,
    sAbortedkqControl = 20,
    sAbortedAverage = 21,
    sAbortedLicenseBlock = 22,
    sAbortedLocalMachine = 23,
    sAbortedProcessFound = 24,
    sRenderingSuccessfulNoNewJob = 25,
    sDisabledWorkinghours = 26,
    sDisabledWorkinghoursAllowLittle = 27,
    sDisabledKeepDisabled = 28,
    sCrashedKSOLogError = 29
};

// A slot's job value up to this one is no job ID but a reason code (ClientStatusJob).
constexpr quint64 kqLastReasonCode = 1000;

// Why a client takes no job: the slot's job value when it is a small code.
enum ClientStatusJob {
    sjNone = 0,
    sjHighCpuUsage = 1,
    sjWorkingHours = 2,
    sjSatelliteRendering = 3,
    sjWait = 4,
    sjLowMemory = 5,
    sjInWOL = 6,
    sjUserLoggedOff = 7,
    sjShutdown = 8,
    sjInWOLBroken = 9,
    sjAbortProcess = 10,
    sjClientOff = 11,
    sjClientLost = 12,
    sjUITakeOver = 13,
    sjDeferMode = 14,
    sjVmBooting = 15,
    sjVmCreating = 16,
    sjMacRestart = 17,
    sjMacShutdown = 18,
    sjAppRestart = 19,
    sjAppShutdown = 20,
    sjShutdownExtern = 21
};

// The text of one status code. value is the slot's job value (a job ID above 1000,
// else a reason code), counter the slot's jobStatus.
QString clientStatusText(quint8 status, quint64 value, int counter);

// The text of a disable reason.
QString disableReasonText(quint32 reason, int counter);
