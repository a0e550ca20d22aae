/*
 * Turns a slot's status code, job value and counter into the text the client views show.
 * clientStatusText first handles the off, idle, disabled and working-hours codes in its switch. It
 * then looks the code up in prefixedTexts, whose texts are a job prefix followed by a fixed tail.
 * Codes found in neither give "Unknown status". Disable reasons index reasonTexts by code, and
 * three of them fill "%1" from the counter. A job value above kqLastReasonCode counts as a job ID,
 * and any value up to it counts as a reason code.
 */
#include "kqClientStatusText.h"

#include "kqJobID.h"

#include <algorithm>
#include <array>
#include <iterator>

namespace {

// Disable reasons 0..39 in code order; "%1" takes the counter as the entry says.
constexpr std::array<const char*, 40> reasonTexts = {
    "",
    "High CPU Usage (enable in %1m)",
    "(WH old)",
    "????",
    "Waiting %1s",
    "Low Available Memory",
    "Wake On Lan",
    "User logged off (enable in %1m)",
    "Client Shutdown",
    "WOL Broken!",
    "Disable Process found",
    "kqClient not running on machine!",
    "kqClient off but not shutdown properly!",
    "App-Client took over",
    "Unknown status df #14",
    "VM Booting",
    "VM Creating",
    "Machine is restarting (kqCommand)",
    "Machine shut down (kqCommand)",
    "Client app is restarting",
    "Client app was shut down",
    "Shut down by OS",
    "App is starting",
    "App is starting: Mounting drives",
    "VM init",
    "VM init: Waiting for OS setup",
    "VM init: Machine Name",
    "VM init: Temp Folder",
    "VM init: Add kqUser",
    "VM init: Add remote user",
    "VM init: Time Zone",
    "VM init: FireWall",
    "VM init: Domain",
    "VM init: Hostfile",
    "VM init: Mount kqShare",
    "VM init: SSH Login",
    "VM init: UMask",
    "VM init: Allow Shutdown",
    "VM init: Done, restarting",
    "VM init: Done, starting client",
};

// Status codes whose text is the job prefix followed by a fixed tail.
struct PrefixedText {
    // A slot's status code; the last two entries use codes beyond the named ClientStatusList
    // values.
    quint8 status;
    const char* tail;
};
// clientStatusText searches this table from the start after its switch, and two codes share the
// same tail.
constexpr PrefixedText prefixedTexts[] = {
    {sRendering, " Rendering Job"},
    {sRenderingSuccessful, " Render Successfull"},
    {sRenderingSuccessfulNoNewJob, " Render Successfull"},
    {sAborted, " Render Aborted"},
    {sCrashed, " Render Crashed"},
    {sRenderingStarting, " Render Starting..."},
    {sNoLicense, " No Render License"},
    {sPermanentCrashed, " Render Crashed Permanentely"},
    {sAbortedDisable, " Render Abort & Disable"},
    {sAbortedLowMemory, " Render Aborted - Low sysMem"},
    {sAbortedFrozen, " Render Aborted - Frozen"},
    {sAbortedHighUserCPU, " Render Aborted - High user CPU"},
    {sAbortedFrameTime, " Render Abort - Frame Time"},
    {sAbortedWorkinghours, " Render Abort - Working hours"},
    {sAbortedReservedClient, " Render Abort - Reserved Client"},
    {sAbortedHighPriority, " Render Abort - High Priority Job"},
    {sAbortedkqControl, " Render Abort - kqControl"},
    {sAbortedAverage, " Render Abort - Averaging"},
    {sAbortedLicenseBlock, " Render Abort - License Block"},
    {sAbortedLocalMachine, " Render Abort - Local Artist"},
    {sAbortedProcessFound, " Render Abort - Process Found"},
    {sCrashedKSOLogError, " Render Abort - Error in render log"},
    {31, " KSO - closing..."},
    {32, " 32bit kqClient not supported any more"},
};

// Values 0 to 1000 are reason codes, and 1001 and up are job IDs.
bool isJobID(quint64 value) { return value > kqLastReasonCode; }

// "|value|" for a reason code, else the short job-ID text.
QString jobPrefix(quint64 value) {
    // Example: value 7 gives "|7|", while a job ID gives the text of kqJ::ID2str.
    return isJobID(value) ? kqJ::ID2str(value) : QStringLiteral("|%1|").arg(value);
}

// A job ID means the job was closed, and a nonzero value names the reason. Value 0 with counter 30
// gives "Disabled (enable in 30m)", and with counter 45 or more gives plain "Disabled".
QString disabledText(quint64 value, int counter) {
    if (isJobID(value)) return QStringLiteral("Disabled - closed: ") + jobPrefix(value);
    if (value != 0) return disableReasonText(quint32(value), counter);
    if (counter < 45) return QStringLiteral("Disabled (enable in %1m)").arg(counter);
    return QStringLiteral("Disabled");
}

QString idleText(quint64 value, int counter) {
    // The defer-mode tag appears only when the value equals sjDeferMode.
    QString text = value == sjDeferMode ? QStringLiteral("(*defer mode*)  Idle") : QStringLiteral("Idle");
    // The counter is shown divided by 60: 900 gives " for 15m", while 600 or less adds nothing.
    if (counter > 600) text += QStringLiteral(" for %1m").arg(counter / 60);
    return text;
}

}  // namespace

QString disableReasonText(quint32 reason, int counter) {
    // Codes past the 40 table entries get the generic text, e.g. 40 gives "Unknown status 40".
    if (reason >= reasonTexts.size()) return QStringLiteral("Unknown status %1").arg(reason);
    const QString text = QString::fromLatin1(reasonTexts[reason]);
    switch (reason) {
        case sjHighCpuUsage:
            // Counter 300 gives "High CPU Usage (enable in 5m)"; above 360 the countdown is left
            // out.
            return counter <= 360 ? text.arg(counter / 60) : QStringLiteral("High CPU Usage");
        case sjWait:
            // The counter is used as it is: 12 gives "Waiting 12s".
            return text.arg(counter);
        case sjUserLoggedOff:
            return text.arg(counter / 60);
        // None of the other entries holds a "%1" to fill.
        default:
            return text;
    }
}

QString clientStatusText(quint8 status, quint64 value, int counter) {
    switch (status) {
        case sOff:
            // Off with value 0 or a job ID reads "Off", and a reason code gives its reason text;
            // the quint32 cast is lossless because reason codes are at most 1000.
            return value == 0 || isJobID(value) ? QStringLiteral("Off") : disableReasonText(quint32(value), counter);
        case sFree:
            return idleText(value, counter);
        case sDisabled:
            return disabledText(value, counter);
        case sDisabledAllowLittle:
            // Same text as sDisabled with " (al)" appended.
            return disabledText(value, counter) + QStringLiteral(" (al)");
        case sClientFreeze:
            return QStringLiteral("!!kqClient Froze!!");
        case sDisabledWorkinghours:
            return QStringLiteral("Working hours");
        case sDisabledWorkinghoursAllowLittle:
            return QStringLiteral("Working hours (al)");
        case sDisabledKeepDisabled:
            return QStringLiteral(" - deactivated - ");
    }
    // Codes the switch does not return for are looked up in the prefixed table.
    const auto found = std::find_if(std::begin(prefixedTexts), std::end(prefixedTexts),
                                    [status](const PrefixedText& entry) { return entry.status == status; });
    if (found != std::end(prefixedTexts)) return jobPrefix(value) + QLatin1String(found->tail);
    // The byte is shown signed: status 200 gives "Unknown status -56".
    return QStringLiteral("Unknown status %1").arg(int(qint8(status)));
}
