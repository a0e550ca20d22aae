// The job array a submission program shares with the plug-in, the large-path job and
// its conversion into a job basics record with the channel pool.

#include "basicsRecord.h"
#include "jobRecord0409.h"
#include "kqStringQt.h"

#include <climits>
#include <gtest/gtest.h>
#include <memory>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
// Clang reports the sanitizer through __has_feature and GCC through __SANITIZE_ADDRESS__; both
// lead to the same setting.
#define KQ_ADDRESS_SANITIZER 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(KQ_ADDRESS_SANITIZER)
// The sanitizer's allocator stops the program where the C library answers null.
constexpr bool allocatorAnswersNull = false;
#else
// Only with this can the failed-growth case see getNewJob refuse instead of the program stopping.
constexpr bool allocatorAnswersNull = true;
#endif

namespace {

using kqJ::_JobBasics0409;
using kqJ::_JobBasics_largePath;
using kqJ::_JobBasicsArray;

TEST(JobArray, NewJobIsClearedAndCounted) {
    _JobBasicsArray jobs;
    _JobBasics_largePath* job = nullptr;
    ASSERT_TRUE(jobs.getNewJob(job));
    EXPECT_EQ(jobs.count, 1);
    EXPECT_EQ(jobs.allocated, 1);
    EXPECT_EQ(job->common().structureIDs[0], 0x0409);
    EXPECT_EQ(job->common().structureIDs[1], 1);
    EXPECT_EQ(job->common().kqJobOS, 2);
    EXPECT_EQ(job->common().imageFramePadding, 4);
    EXPECT_EQ(job->scene.seqStart, 1.0);
    EXPECT_EQ(job->scene.seqStep, 1);

    job->imageFileName = "dirty";
    // clear drops the count but keeps the allocation, so the next job reuses record 0 and is
    // cleared again: the old name is gone and allocated stays 1.
    jobs.clear();
    ASSERT_TRUE(jobs.getNewJob(job));
    EXPECT_EQ(job, jobs.records) << "record 0 is reused";
    EXPECT_EQ(job->imageFileName.length, 0);
    EXPECT_EQ(jobs.allocated, 1);
}

TEST(JobArray, GrowthKeepsJobsAndBoundsHold) {
    _JobBasicsArray jobs;
    _JobBasics_largePath* job = nullptr;
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(jobs.getNewJob(job));
        job->imageFileName = QString::number(i);
    }
    EXPECT_EQ(jobs.at(0)->imageFileName.toQString(), "0");
    EXPECT_EQ(jobs.at(2)->imageFileName.toQString(), "2");
    // at answers null outside 0 to count - 1, and a size of zero or less is accepted without
    // shrinking the three allocated records.
    EXPECT_EQ(jobs.at(3), nullptr);
    EXPECT_EQ(jobs.at(-1), nullptr);
    EXPECT_TRUE(jobs.setArraySize(0));
    EXPECT_TRUE(jobs.setArraySize(-3));
    EXPECT_EQ(jobs.allocated, 3);
}

TEST(JobArray, FailedGrowthRollsTheCountBack) {
    if (!allocatorAnswersNull) GTEST_SKIP() << "needs an allocator that answers null";
    _JobBasicsArray jobs;
    jobs.count = INT_MAX - 1;  // room for INT_MAX records cannot be had
    _JobBasics_largePath* job = nullptr;
    // Growth needs count + 1 = INT_MAX records; when that allocation fails, getNewJob answers
    // false, nulls the pointer and puts the count back, with nothing allocated.
    EXPECT_FALSE(jobs.getNewJob(job));
    EXPECT_EQ(job, nullptr);
    EXPECT_EQ(jobs.count, INT_MAX - 1);
    EXPECT_EQ(jobs.allocated, 0);
}

TEST(JobArray, VersionCheck) {
    _JobBasicsArray jobs;
    EXPECT_TRUE(jobs.isVersionSupported(1));
    EXPECT_FALSE(jobs.isVersionSupported(2));
    // Version 1 holds only while recordSize matches the record, so a wrong size refuses it too.
    jobs.recordSize = 1;
    EXPECT_FALSE(jobs.isVersionSupported(1));
}

TEST(LargePathJob, ToJobsBasicCutsPathsAndPacksChannels) {
    auto large = std::make_unique<_JobBasics_largePath>();
    large->initialize();
    large->common().imageFramePadding = 7;
    large->scene.seqEnd = 99.0;
    large->sceneName = QString(700, u'a');
    large->imageFileName = QString(300, u'b');
    large->channels[0].fileName = "first";
    large->channels[0].extension = ".exr";
    large->channels[2].fileName = "third";

    auto basics = clearedBasics();
    // toJobsBasic copies the common and scene parts and cuts the paths to the record's sizes, 700
    // characters to 500 and 300 to 250. Only channels with a file name go into the pool, in order,
    // so channel 2 becomes entry 1 and channel 1 is dropped.
    large->toJobsBasic(*basics);
    EXPECT_EQ(basics->common.imageFramePadding, 7);
    EXPECT_EQ(basics->scene.seqEnd, 99.0);
    EXPECT_EQ(basics->sceneName.length, 500) << "the copy of the common part must not leave its two extra bytes";
    EXPECT_EQ(basics->imageFileName.length, 250);
    ASSERT_EQ(basics->channelCount, 2);
    EXPECT_EQ(basics->channelFileName(0).toQString(), "first");
    EXPECT_EQ(basics->channelExtension(0).toQString(), ".exr");
    EXPECT_EQ(basics->channelFileName(1).toQString(), "third");
    EXPECT_EQ(basics->channelExtension(1).length, 0);
}

TEST(LargePathJob, ClearingKeepsTheAutoTextsEmpty) {
    auto large = std::make_unique<_JobBasics_largePath>();
    large->initialize();
    auto basics = clearedBasics();
    EXPECT_EQ(basics->scene.autoTexts[0].toQString(), "<auto>");
    // An empty scene text in the large job overwrites the cleared record's "<auto>" default.
    large->toJobsBasic(*basics);
    EXPECT_EQ(basics->scene.autoTexts[0].length, 0);
}

TEST(ChannelPool, AddRemoveAndLimits) {
    auto basics = clearedBasics();
    // Each entry records its start in the pool and its name and extension lengths, and the pool's
    // used count adds both: 10 + 4 = 14.
    basics->channelAdd(_kqString<500>("abcdefghij"), _kqString<25>(".exr"));
    EXPECT_EQ(basics->channelCount, 1);
    EXPECT_EQ(basics->channels.start[0], 0);
    EXPECT_EQ(basics->channels.nameLength[0], 10);
    EXPECT_EQ(basics->channels.extensionLength[0], 4);
    EXPECT_EQ(basics->channels.used, 14);

    basics->channelClear();
    basics->channelAdd(_kqString<500>("A"), _kqString<25>(".exr"));
    basics->channelAdd(_kqString<500>("B"), _kqString<25>());
    basics->channelAdd(_kqString<500>("C"), _kqString<25>(".png"));
    // Indexes outside 0 to count - 1 are ignored; removing entry 0 moves the later ones down.
    basics->channelRemove(3);
    basics->channelRemove(-1);
    EXPECT_EQ(basics->channelCount, 3);
    basics->channelRemove(0);
    ASSERT_EQ(basics->channelCount, 2);
    EXPECT_EQ(basics->channelFileName(0).toQString(), "B");
    EXPECT_EQ(basics->channelExtension(0).length, 0);
    EXPECT_EQ(basics->channelFileName(1).toQString(), "C");
    EXPECT_EQ(basics->channelExtension(1).toQString(), ".png");
}

TEST(ChannelPool, FullListAndFullPoolRefuse) {
    auto basics = clearedBasics();
    const _kqString<500> name(QString(79, u'n'));
    // With 79-character names, 100 entries use 7,900 units and the 101st is refused by the list's
    // limit of 100, not by the pool.
    for (int i = 0; i < 101; ++i) basics->channelAdd(name, _kqString<25>());
    EXPECT_EQ(basics->channelCount, 100);
    EXPECT_EQ(basics->channels.used, 7900);
    basics->channelRemove(99);
    EXPECT_EQ(basics->channels.used, 7821);
    // Removing one frees 79, leaving 7,821; 179 more would reach 8,000, while 178 brings the pool
    // to 7,999 and is taken.
    basics->channelAdd(_kqString<500>(QString(179, u'x')), _kqString<25>());
    EXPECT_EQ(basics->channelCount, 99) << "a pool of 8,000 units is refused";
    basics->channelAdd(_kqString<500>(QString(178, u'x')), _kqString<25>());
    EXPECT_EQ(basics->channelCount, 100);
    EXPECT_EQ(basics->channels.used, 7999);
}

}  // namespace
