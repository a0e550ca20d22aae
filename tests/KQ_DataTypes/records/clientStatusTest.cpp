// Status records of clients and connectors, and the texts built from them.
#include "records/kqClientStatus.h"
#include "records/kqClientStatusText.h"
#include "kqJobID.h"
#include "recordImages.h"

#include <gtest/gtest.h>

namespace {

// Values up to 1000 in a status value are codes; only values above 1000 are rendered as job IDs.
constexpr quint64 jobA = 0x0001E24000050701;  // any value above 1000 is a job ID
constexpr quint64 jobB = 0x0002000000000019;

// status is the status code, value is a job ID or a reason code, and counter is the counter passed
// to clientStatusText.
struct StatusCase {
    int status;
    quint64 value;
    int counter;
    QString expected;
};

// Traced examples: status 0 with reason 7 and counter 1800 gives 1800 / 60 = 30 minutes. Idle
// shows plain "Idle" up to 600 and "Idle for 10m" at 601, by integer division. A status that shows
// a code prints it between bars, so value 1000 is still "|1000|". The code is a quint8 shown
// signed, so 0x80 prints as -128.
TEST(ClientStatusText, EveryStatusCode) {
    const QString a = kqJ::ID2str(jobA);
    const StatusCase cases[] = {
        {0, 0, 0, "Off"},
        {0, jobA, 0, "Off"},
        {0, 7, 1800, "User logged off (enable in 30m)"},
        {1, 0, 900, "Idle for 15m"},
        {1, 0, 600, "Idle"},
        {1, 14, 601, "(*defer mode*)  Idle for 10m"},
        {1, jobA, 0, "Idle"},
        {2, 0, 30, "Disabled (enable in 30m)"},
        {2, 0, 45, "Disabled"},
        {2, 5, 0, "Low Available Memory"},
        {2, jobA, 0, "Disabled - closed: " + a},
        {7, 0, 100, "Disabled (al)"},
        {7, 0, 30, "Disabled (enable in 30m) (al)"},
        {7, 6, 0, "Wake On Lan (al)"},
        {7, jobA, 0, "Disabled - closed: " + a + " (al)"},
        {3, 5, 0, "|5| Rendering Job"},
        {3, jobA, 0, a + " Rendering Job"},
        {4, 1000, 0, "|1000| Render Successfull"},
        {25, 0, 0, "|0| Render Successfull"},
        {5, 0, 0, "|0| Render Aborted"},
        {6, 0, 0, "|0| Render Crashed"},
        {8, 0, 0, "|0| Render Starting..."},
        {9, 0, 0, "|0| No Render License"},
        {10, 0, 0, "|0| Render Crashed Permanentely"},
        {11, jobA, 0, "!!kqClient Froze!!"},
        {12, 0, 0, "|0| Render Abort & Disable"},
        {13, 0, 0, "|0| Render Aborted - Low sysMem"},
        {14, 0, 0, "|0| Render Aborted - Frozen"},
        {15, 0, 0, "|0| Render Aborted - High user CPU"},
        {16, 0, 0, "|0| Render Abort - Frame Time"},
        {17, 0, 0, "|0| Render Abort - Working hours"},
        {18, 0, 0, "|0| Render Abort - Reserved Client"},
        {19, 0, 0, "|0| Render Abort - High Priority Job"},
        {20, 0, 0, "|0| Render Abort - kqControl"},
        {21, 0, 0, "|0| Render Abort - Averaging"},
        {22, 0, 0, "|0| Render Abort - License Block"},
        {23, 0, 0, "|0| Render Abort - Local Artist"},
        {24, jobA, 0, a + " Render Abort - Process Found"},
        {26, 0, 0, "Working hours"},
        {27, 0, 0, "Working hours (al)"},
        {28, 0, 0, " - deactivated - "},
        {29, 3, 0, "|3| Render Abort - Error in render log"},
        {30, 0, 0, "Unknown status 30"},
        {31, 0, 0, "|0| KSO - closing..."},
        {32, 0, 0, "|0| 32bit kqClient not supported any more"},
        {40, 0, 0, "Unknown status 40"},
        {0x80, 0, 0, "Unknown status -128"},
        {0xFF, 0, 0, "Unknown status -1"},
    };
    for (const StatusCase& c : cases)
        EXPECT_EQ(clientStatusText(quint8(c.status), c.value, c.counter), c.expected)
            << c.status << " " << c.value << " " << c.counter;
}

// The null entries are reasons 1, 4 and 7, whose text uses the counter. The fixed texts are called
// with a counter of 7200 to show that they ignore it.
TEST(ClientStatusText, EveryDisableReason) {
    const char* const fixed[] = {
        "", nullptr, "(WH old)", "????", nullptr, "Low Available Memory", "Wake On Lan", nullptr,
        "Client Shutdown", "WOL Broken!", "Disable Process found", "kqClient not running on machine!",
        "kqClient off but not shutdown properly!", "App-Client took over", "Unknown status df #14", "VM Booting",
        "VM Creating", "Machine is restarting (kqCommand)", "Machine shut down (kqCommand)",
        "Client app is restarting", "Client app was shut down", "Shut down by OS", "App is starting",
        "App is starting: Mounting drives", "VM init", "VM init: Waiting for OS setup", "VM init: Machine Name",
        "VM init: Temp Folder", "VM init: Add kqUser", "VM init: Add remote user", "VM init: Time Zone",
        "VM init: FireWall", "VM init: Domain", "VM init: Hostfile", "VM init: Mount kqShare", "VM init: SSH Login",
        "VM init: UMask", "VM init: Allow Shutdown", "VM init: Done, restarting", "VM init: Done, starting client",
    };
    for (quint32 reason = 0; reason < std::size(fixed); ++reason) {
        if (!fixed[reason]) continue;  // counted texts, below
        EXPECT_EQ(disableReasonText(reason, 7200), QString::fromLatin1(fixed[reason])) << reason;
    }

    // Reason 1 shows the remaining minutes only up to 360 seconds, so 59 gives 0m and 361 gives no
    // suffix. Reason 4 prints the raw counter, even when it is negative. Unknown reasons print as
    // unsigned numbers.
    struct CounterCase {
        quint32 reason;
        int counter;
        const char* expected;
    };
    const CounterCase counted[] = {
        {1, 360, "High CPU Usage (enable in 6m)"},
        {1, 59, "High CPU Usage (enable in 0m)"},
        {1, 361, "High CPU Usage"},
        {4, 17, "Waiting 17s"},
        {4, -3, "Waiting -3s"},
        {7, 1800, "User logged off (enable in 30m)"},
        {7, 32767, "User logged off (enable in 546m)"},
        {40, 0, "Unknown status 40"},
        {4294967295u, 0, "Unknown status 4294967295"},
    };
    for (const CounterCase& c : counted)
        EXPECT_EQ(disableReasonText(c.reason, c.counter), QString::fromLatin1(c.expected)) << c.reason;
}

// clear() writes the whole 928-byte record. Every byte is zero apart from the fields marked below,
// so both the set CPU load and the job in slot 7 are wiped.
TEST(ClientStatusRecord, ClearedRecordIsAnUnknownIdleMachine) {
    _ClientStatus status;
    status.basic.CPU_Usage = 99;
    status.threads[7].jobID = jobA;
    status.clear();

    QByteArray expected(928, '\0');
    expected[0] = char(0x05), expected[1] = char(0x02);  // StructureID 0x0205
    expected[4] = 2;  // VariablesID
    expected[6] = 6;  // name length
    expected.replace(8, 6, "kqNemo");
    expected[74] = char(0xFF);  // kindFlags
    expected[134] = char(0xFF), expected[135] = char(0xFF);  // noUserInteraction -1
    expected[144] = 1;  // maxJobThreads
    EXPECT_EQ(bytesOf(status), expected);
    EXPECT_EQ(status.clientStatusAsString(), "Off");
}

// With several slots that all render real job IDs, the text is "[n] " plus the joined IDs plus "
// Rendering". Once any slot holds a code instead, each slot gets its own text followed by "| ".
TEST(ClientStatusRecord, EntryTexts) {
    _ClientStatus status;
    status.basic.maxJobThreads = 2;
    for (int i = 0; i < 2; ++i) status.threads[i].clientStatus = sRendering;
    status.threads[0].jobID = jobA;
    status.threads[1].jobID = jobB;
    EXPECT_EQ(status.clientStatusAsString(), "[2] " + kqJ::ID2str(jobA) + kqJ::ID2str(jobB) + " Rendering");

    status.threads[1].jobID = 5;  // a reason code, so this slot renders no job
    EXPECT_EQ(status.clientStatusAsString(), "[2] " + kqJ::ID2str(jobA) + " Rendering Job| |5| Rendering Job| ");

    // With no slots the joined part is empty, which leaves two spaces.
    status.basic.maxJobThreads = 0;
    EXPECT_EQ(status.clientStatusAsString(), "[0]  Rendering");

    // A single slot uses that slot's own status text, with jobStatus as the counter: 900 gives
    // "Idle for 15m".
    status.basic.maxJobThreads = 1;
    status.threads[0] = {};
    status.threads[0].clientStatus = sFree;
    status.threads[0].jobStatus = 900;
    EXPECT_EQ(status.clientStatusAsString(), "Idle for 15m");

    // These kindFlags mark a connector, and its text counts VMs from maxJobThreads, ahead of any
    // slot.
    status.basic.kindFlags = 0x7F;
    status.basic.maxJobThreads = 12;
    EXPECT_EQ(status.clientStatusAsString(), "12 Cloud VMs");
}

// A thread count larger than the slots present is clamped: a client lists only its 8 slots, and a
// connector only its 1000.
TEST(ClientStatusRecord, ThreadCountBeyondTheRecordReadsOnlyItsSlots) {
    _ClientStatus status;
    status.basic.maxJobThreads = 9000;
    QString eightOff = "[9000] ";
    for (int i = 0; i < 8; ++i) eightOff += "Off| ";
    EXPECT_EQ(status.clientStatusAsString(), eightOff);

    auto connector = std::make_unique<_CloudConnectorStatus>();
    connector->basic.maxJobThreads = 1001;  // kindFlags still mark a client: the slots are listed
    for (auto& slot : connector->threads) {
        slot.jobID = jobA;
        slot.clientStatus = sRendering;
    }
    const QString text = connector->clientStatusAsString();
    EXPECT_TRUE(text.startsWith("[1001] ")) << text.left(40).toStdString();
    EXPECT_EQ(text.count(kqJ::ID2str(jobA)), 1000);
}

}  // namespace
