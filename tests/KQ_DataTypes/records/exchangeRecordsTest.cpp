// The records exchanged with the farm server, built by our model and compared with
// the images Python writes, or read from them.
#include "records/kqGlobalInfo.h"
#include "records/kqJobChange.h"
#include "records/kqJobList.h"
#include "records/kqUserSettings.h"
#include "kqJobID.h"
#include "kqRecord.h"
#include "kqStringQt.h"
#include "recordImages.h"

#include <QtEndian>
#include <gtest/gtest.h>
#include <vector>

namespace {

// The same job ID as in the status tests; any value above 1000 counts as a job ID.
constexpr quint64 jobA = 0x0001E24000050701;

// The fresh request must match Python's defaults byte for byte; each field set afterwards must
// land at Python's offsets.
TEST(JobListRequest, FreshAndFilledMatchPython) {
    _JobListRequest request;
    EXPECT_EQ(bytesOf(request), recordImage("joblistrequest_fresh.bin"));

    request.lastUpdate.seconds = 1700000123;
    request.contains = "frame";
    request.project = "proj";
    request.user = "bob";
    request.renderApp = "Blender";
    request.filter = 5;
    request.dataClass = _JobListRequest::dcSend;
    request.jobID = 0x1122334455667788;
    EXPECT_EQ(bytesOf(request), recordImage("joblistrequest.bin"));
}

// The header written by create() is checked first; everything after it must be zero before any job
// IDs are set.
TEST(JobCommandSend, MatchesPythonAndRefusesTooManyJobs) {
    auto command = _JobCommandSend::create();
    EXPECT_EQ(bytesOf(*command).left(8), QByteArray("\x01\xCA\x00\x00\xFF\xFF\x00\x00", 8));
    EXPECT_EQ(bytesOf(*command).mid(8), QByteArray(80036, '\0'));

    QString error;
    const std::vector<quint64> ids = {1, 2, jobA};
    ASSERT_TRUE(command->setJobIDs(ids, error));
    command->command = 7;
    command->parameter = 0xDEADBEEF;
    EXPECT_EQ(bytesOf(*command), recordImage("jobcommand.bin"));

    // A refused call must leave every byte unchanged. The limit is inclusive, so exactly 10000 IDs
    // are accepted.
    const QByteArray before = bytesOf(*command);
    EXPECT_FALSE(command->setJobIDs(std::vector<quint64>(10001, 9), error));
    EXPECT_EQ(error, "10001 jobs given, but one request holds at most 10000");
    EXPECT_EQ(bytesOf(*command), before);
    EXPECT_TRUE(command->setJobIDs(std::vector<quint64>(10000, 9), error));
    EXPECT_EQ(command->jobCount, 10000);
}

// The same limit of 10000 applies here. The refused call leaves jobCount at 2 from the earlier
// accepted one.
TEST(JobSettingSend, MatchesPythonAndRefusesTooManyJobs) {
    auto change = _JobSettingSend::create();
    EXPECT_EQ(bytesOf(*change).left(8), QByteArray("\x05\x09\x01\x00\x00\x00\xFF\xFF", 8));
    EXPECT_EQ(bytesOf(*change).mid(8), QByteArray(100024, '\0'));

    QString error;
    ASSERT_TRUE(change->setJobIDs(std::vector<quint64>{5, 6}, error));
    change->newValues.scene.seqStart = 10.0;
    change->newValues.submit.priority = 50;
    change->changeFlags.scene.seqStart = 1.0;
    change->changeFlags.submit.priority = 1;
    EXPECT_EQ(bytesOf(*change), recordImage("jobsettingsend.bin"));

    EXPECT_FALSE(change->setJobIDs(std::vector<quint64>(20000, 1), error));
    EXPECT_EQ(error, "20000 jobs given, but one request holds at most 10000");
    EXPECT_EQ(change->jobCount, 2);
}

// Before reading, the answer holds its expected version and a count of 0. The raw copy comes
// first, then acceptFromWire checks version and count and clamps the text lengths.
TEST(JobListAnswer, ReadsThePythonImage) {
    const QByteArray image = recordImage("joblist.bin");
    auto answer = _JobListAnswer::create();
    EXPECT_EQ(answer->version, 0xC706);
    EXPECT_EQ(answer->count, 0);
    ASSERT_TRUE(kqCopyRecordFromBytes(*answer, image.constData(), image.size()));
    QString error;
    ASSERT_TRUE(answer->acceptFromWire(error)) << error.toStdString();

    EXPECT_EQ(qint64(answer->serverTime.seconds), 1700001000);
    EXPECT_EQ(answer->count, 3);
    EXPECT_EQ(answer->jobCount, 7);
    EXPECT_EQ(answer->dataClass, 3);

    const kqJ::_JobMinInfo& first = answer->entries[0];
    EXPECT_EQ(quint64(first.ID), jobA);
    EXPECT_EQ(first.IDstr(), kqJ::ID2str(jobA));
    EXPECT_EQ(qint64(first.carriedTime.seconds), 1699999999);
    EXPECT_EQ(first.queueIDAtServer, 0);
    EXPECT_EQ(first.statusFlags, kqJ::_JobMinInfo::isRendering);
    EXPECT_EQ(first.carried21, 0x77);
    EXPECT_EQ(first.userName.toQString(), "alice");
    EXPECT_EQ(first.companyProjectName.toQString(), QStringLiteral("Project \u00c4"));
    EXPECT_EQ(first.rendererName.toQString(), "Blender");
    EXPECT_EQ(first.carriedText.toQString(), "carried");
    // The length in entry 1 was written past its capacity and is clamped to 25.
    EXPECT_EQ(answer->entries[1].userName.length, 25) << "a length past the capacity is held at it";
    EXPECT_EQ(answer->entries[1].statusFlags, kqJ::_JobMinInfo::isFinished);
    EXPECT_EQ(answer->entries[2].queueIDAtServer, 2);
    // An ID of all ones is read back unsigned.
    EXPECT_EQ(quint64(answer->entries[2].ID), 0xFFFFFFFFFFFFFFFFu);
}

// The count is put back to 0 before the version is changed, so the second refusal comes from the
// version alone.
TEST(JobListAnswer, RefusesAnotherVersionAndANegativeCount) {
    auto answer = _JobListAnswer::create();
    QString error;
    answer->count = -1;
    EXPECT_FALSE(answer->acceptFromWire(error));
    EXPECT_EQ(error, "jobListReturn: kqServer sent a job list with an invalid count (-1)");
    answer->count = 0;
    answer->version = 0xC705;
    EXPECT_FALSE(answer->acceptFromWire(error));
    EXPECT_EQ(error, "jobListReturn: Incompatible kqServer version");
}

TEST(JobMinInfo, FreshEntryIsZero) {
    kqJ::_JobMinInfo entry;
    EXPECT_EQ(bytesOf(entry), QByteArray(296, '\0'));
}

// The record's time is taken at construction, so it must fall between the two clock readings. The
// first 12 bytes, which hold version and time, are zeroed before the rest is checked to be zero.
TEST(GlobalInfo, FreshRecordHoldsOnlyItsVersionAndTheTime) {
    const _kqTime before(true);
    auto info = std::make_unique<_GlobalInfo>();
    const _kqTime after(true);
    EXPECT_EQ(info->version, 0xC503);
    EXPECT_GE(info->time, before);
    EXPECT_LE(info->time, after);
    QByteArray rest = bytesOf(*info);
    rest.replace(0, 12, QByteArray(12, '\0'));
    EXPECT_EQ(rest, QByteArray(73476, '\0'));
}

TEST(GlobalInfo, ReadsThePythonImage) {
    const QByteArray image = recordImage("globalinfo.bin");
    auto info = std::make_unique<_GlobalInfo>();
    ASSERT_TRUE(kqCopyRecordFromBytes(*info, image.constData(), image.size()));
    // An image one byte short is refused.
    EXPECT_FALSE(kqCopyRecordFromBytes(*info, image.constData(), image.size() - 1));
    // clampLengths runs after the raw copy; the length of carriedText56 below is held at 25 by it.
    info->clampLengths();

    EXPECT_EQ(qint64(info->time.seconds), 1700002000);
    EXPECT_EQ(info->WOlAble, -1);
    EXPECT_EQ(info->totalClientNeed, 2.5f);
    EXPECT_EQ(qint64(info->LastWOLExecute.seconds), 1700002100);
    EXPECT_EQ(info->RenderSegmentsDone, 17);
    EXPECT_EQ(info->RenderSegmentsTime, 3600u);
    EXPECT_EQ(info->carried36, 0xCAFEBABE);
    // Each of the three tables holds 150 entries, so index 149 is the last one.
    for (int table = 0; table < 3; ++table) {
        const _GlobalInfoListEntry& last = info->lists[table].entries[149];
        EXPECT_EQ(last.name.toQString(), QStringLiteral("group%1").arg(table));
        EXPECT_EQ(last.carried0, -table);
        EXPECT_EQ(last.carried114, 60000);
        EXPECT_EQ(info->lists[table].carriedTotal, 150u);
    }
    EXPECT_EQ(info->carried52264[1599], quint8(1599 % 256));
    EXPECT_EQ(info->block.entries[99].carriedText0.toQString(), "left");
    EXPECT_EQ(info->block.entries[99].carriedText56.length, 25);
    EXPECT_EQ(info->block.carried19600, 99);
    EXPECT_EQ(qint64(info->block.carriedTime.seconds), 1700002200);
}

// A fresh record is all zero over its 1000 bytes.
TEST(UserSettings, FreshRecordIsZeroAndACopyKeepsEveryByte) {
    _UserSettings fresh;
    EXPECT_EQ(bytesOf(fresh), QByteArray(1000, '\0'));

    const QByteArray image = recordImage("usersettings.bin");
    _UserSettings user;
    ASSERT_TRUE(kqCopyRecordFromBytes(user, image.constData(), image.size()));
    user.clampLengths();
    EXPECT_EQ(user.name.toQString(), QStringLiteral("Alice \u0100"));
    EXPECT_EQ(user.emailAddress.toQString(), "alice@example.com");
    EXPECT_EQ(user.mapUNC.toQString(), "\\\\server\\share");
    EXPECT_EQ(user.mapLocal.toQString(), "X:");
    EXPECT_EQ(user.userGroup.toQString(), "artists");
    EXPECT_EQ(user.loginUser.length, 50);
    EXPECT_TRUE(user.emailStatus);
    EXPECT_FALSE(user.emailError);
    EXPECT_EQ(qint64(user.userAdded.seconds), 1600000000);
    EXPECT_EQ(qint64(user.lastUsed.seconds), 1700000000);
    EXPECT_EQ(user.uniqueID, 4242);
    EXPECT_TRUE(user.isAdmin);

    // The copy must keep every byte of the clamped record. The only byte change from the image is
    // the loginUser length at offset 630, cut to 50 by clampLengths, so the expected image is
    // patched there.
    const _UserSettings copy = user;
    QByteArray clamped = image;
    qToLittleEndian<quint16>(50, clamped.data() + 630);
    EXPECT_EQ(bytesOf(copy), clamped);
}

}  // namespace
