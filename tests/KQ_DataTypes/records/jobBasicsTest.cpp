// The job basics record: clearing, the wait-for list, the output channels against
// images written by Python, the image-name split of a job and scene display names.
#include "records/kqJobBasics.h"
#include "kqJobID.h"
#include "kqStringQt.h"
#include "recordImages.h"

#include <gtest/gtest.h>

namespace {

using kqJ::_JobBasics;

// Loads a stored record image through copyFromWire. The check is an EXPECT, so a rejected image is
// reported but the record is still returned.
std::unique_ptr<_JobBasics> basicsFrom(const QString& image) {
    auto basics = _JobBasics::create();
    const QByteArray bytes = recordImage(image);
    EXPECT_TRUE(basics->copyFromWire(bytes.constData(), bytes.size()));
    return basics;
}

// Channels written straight into the pool, the way a farm server lays them out.
void putChannels(_JobBasics& basics, const std::vector<std::pair<QString, QString>>& entries) {
    // Lays the entries end to end in the pool. Each entry's name and extension form one run of
    // units, start is the running total, and the two lengths divide that run. For ("ab", ".x")
    // then ("c", "") the starts are 0 and 4 and used ends at 5. The entries must fit in the pool
    // and in the index arrays.
    int used = 0;
    // channelCount is a quint8, so the count is taken modulo 256 here.
    basics.channelCount = quint8(entries.size());
    for (size_t i = 0; i < entries.size(); ++i) {
        const QString text = entries[i].first + entries[i].second;
        basics.channels.start[i] = qint16(used);
        basics.channels.nameLength[i] = qint16(entries[i].first.size());
        basics.channels.extensionLength[i] = qint16(entries[i].second.size());
        // utf16() gives the text as UTF-16 units, which are copied unchanged at the running
        // offset.
        std::copy(text.utf16(), text.utf16() + text.size(), basics.channels.units + used);
        used += int(text.size());
    }
    basics.channels.used = quint16(used);
}

TEST(JobBasics, NewRecordAndClearing) {
    auto basics = _JobBasics::create();
    // A new record must equal the stored fresh image byte for byte.
    EXPECT_EQ(bytesOf(*basics), recordImage("jobbasics_fresh.bin"));

    basics->structureIDDefaults = 0x050B;
    basics->structureIDsFurther[1] = 9;
    basics->sceneName = "P:\\scene.mb";
    basics->scene.seqStep = 5;
    basics->channelCount = 3;
    // kqClearBasics resets everything but the structure IDs.
    basics->kqClearBasics();
    QByteArray expected = recordImage("jobbasics_fresh.bin");
    // Patches the fresh image where the kept IDs live: 0x050B is stored low byte first at bytes 4
    // and 5, and structureIDsFurther[1] is byte 18.
    expected[4] = char(0x0B), expected[5] = char(0x05), expected[18] = 9;
    EXPECT_EQ(bytesOf(*basics), expected) << "the structure IDs stay, everything else is cleared";

    // initialize also resets the structure IDs, giving back the fresh image.
    basics->initialize();
    EXPECT_EQ(bytesOf(*basics), recordImage("jobbasics_fresh.bin"));
}

TEST(JobBasics, WaitForListIsCutAfterTheEntryWritten) {
    auto basics = _JobBasics::create();
    // An index past the end, 45, is held at the last slot, 29, and the count becomes that slot
    // plus one.
    basics->setWaitForPreID(45, 7);
    EXPECT_EQ(basics->waitForPreIDs[29], 7);
    EXPECT_EQ(basics->maxWaitForPreID, 30);
    // The count follows the last index written even when it falls, here to 5.
    basics->setWaitForPreID(4, 8);
    EXPECT_EQ(basics->maxWaitForPreID, 5);
    EXPECT_EQ(basics->waitForPreIDs[29], 7) << "entries after the count are not cleared";
    // A negative index is held at 0, giving a count of 1.
    basics->setWaitForPreID(-3, 9);
    EXPECT_EQ(basics->waitForPreIDs[0], 9);
    EXPECT_EQ(basics->maxWaitForPreID, 1);
}

TEST(JobBasics, ReadsTheChannelsOfAPythonImage) {
    auto basics = basicsFrom("jobbasics_channels.bin");
    // A record that passes copyFromWire's checks keeps every byte of the image.
    EXPECT_EQ(bytesOf(*basics), recordImage("jobbasics_channels.bin")) << "a sound record is taken as it is";
    EXPECT_EQ(basics->channelCount, 2);
    EXPECT_EQ(basics->channelFileName(0).toQString(), R"(C:\out\beauty.)");
    EXPECT_EQ(basics->channelExtension(0).toQString(), ".exr");
    EXPECT_EQ(basics->channelFileName(1).toQString(), R"(C:\out\depth.)");
    EXPECT_EQ(basics->channelExtension(1).toQString(), ".tif");
    // Indices below 0, or at or past channelCount (2 here), read as empty instead of from the
    // pool.
    for (int i : {-1, 2, 99, 100, 1000}) {
        EXPECT_TRUE(basics->channelFileName(i).isEmpty()) << i;
        EXPECT_TRUE(basics->channelExtension(i).isEmpty()) << i;
    }
    EXPECT_EQ(basics->camera.toQString(), "cam_main");
    EXPECT_EQ(quint64(basics->ID), 0x0001E24000050701u);
    // IDstr and IDstrFull agree with the free functions applied to the same 64-bit ID.
    EXPECT_EQ(basics->IDstr(), kqJ::ID2str(0x0001E24000050701u));
    EXPECT_EQ(basics->IDstrFull(), kqJ::ID2strFull(0x0001E24000050701u));
    EXPECT_EQ(basics->renderApp.rendererName.toQString(), "Cycles");
    EXPECT_EQ(basics->scene.seqStep, 2);
}

TEST(JobBasics, ChangingAChannelTextMovesTheLaterOnes) {
    auto basics = basicsFrom("jobbasics_channels.bin");
    // Shortening channel 0's extension from ".exr" to ".ex" moves channel 1's text down one unit
    // in the pool, as the shrunk image records. Channel 1 still reads the same.
    basics->channelSetExtension(0, _kqString<25>(".ex"));
    EXPECT_EQ(bytesOf(*basics), recordImage("jobbasics_channels_shrunk.bin"));
    EXPECT_EQ(basics->channelFileName(1).toQString(), R"(C:\out\depth.)");
    EXPECT_EQ(basics->channelExtension(1).toQString(), ".tif");

    basics = basicsFrom("jobbasics_channels.bin");
    // Channel 1 is the last one, so its longer name grows the pool at its end with nothing to
    // move.
    basics->channelSet(1, _kqString<500>(R"(C:\render\depth_pass.)"), _kqString<25>(".tif"));
    EXPECT_EQ(bytesOf(*basics), recordImage("jobbasics_channels_grown.bin"));
}

TEST(JobBasics, ChannelTextsThatDoNotFitAreIgnored) {
    auto basics = basicsFrom("jobbasics_channels.bin");
    const QByteArray before = bytesOf(*basics);
    // None of these four calls changes a byte: an empty file name, an empty extension, index 2
    // past the two channels, and index -1.
    basics->channelSetFileName(0, _kqString<500>());
    basics->channelSetExtension(1, _kqString<25>());
    basics->channelSetFileName(2, _kqString<500>("x"));
    basics->channelSetFileName(-1, _kqString<500>("x"));
    EXPECT_EQ(bytesOf(*basics), before);

    // 15 channels of 504 units and one of 429: 7,989 units, 10 short of full.
    std::vector<std::pair<QString, QString>> entries(15, {QString(500, u'n'), ".exr"});
    entries.push_back({QString(425, u'm'), ".exr"});
    auto full = _JobBasics::create();
    putChannels(*full, entries);
    // putChannels built the pool in one run, so used must be 15 × 504 + 429 = 7,989. The ASSERT
    // stops the test here if not.
    ASSERT_EQ(full->channels.used, 7989);
    const QByteArray atStart = bytesOf(*full);
    // Fifteen units in place of the four of ".exr" would raise used to 8,000, so the change is
    // refused and the record left alone.
    full->channelSetExtension(0, _kqString<25>(QString(15, u'e')));
    EXPECT_EQ(bytesOf(*full), atStart) << "11 more units would pass 7,999";
    // Fourteen units add ten, reaching exactly 7,999, which is accepted. Channel 15's text then
    // moves up by ten units and must still read the same.
    full->channelSetExtension(0, _kqString<25>(QString(14, u'e')));
    EXPECT_EQ(full->channels.used, 7999);
    EXPECT_EQ(full->channelExtension(0).toQString(), QString(14, u'e'));
    EXPECT_EQ(full->channelFileName(15).toQString(), QString(425, u'm'));
    EXPECT_EQ(full->channelExtension(15).toQString(), ".exr");
}

TEST(JobBasics, ChannelCountsAndPoolFromOutsideAreClamped) {
    // The image holds channel fields beyond what the record allows; after copyFromWire the record
    // must match the clamped image.
    auto basics = basicsFrom("jobbasics_badchannels.bin");
    EXPECT_EQ(bytesOf(*basics), recordImage("jobbasics_badchannels_clamped.bin"));
    // sceneName's length is held at 500, the count at 100 and the used units at 7,999.
    EXPECT_EQ(basics->sceneName.length, 500);
    EXPECT_EQ(basics->channelCount, 100);
    EXPECT_EQ(basics->channels.used, 7999);

    // Channel 0's name still reads "abcde", while its extension reads as empty.
    EXPECT_EQ(basics->channelFileName(0).toQString(), "abcde");
    EXPECT_TRUE(basics->channelExtension(0).isEmpty());
    EXPECT_TRUE(basics->channelFileName(1).isEmpty()) << "start before the pool";
    EXPECT_TRUE(basics->channelExtension(1).isEmpty());
    EXPECT_TRUE(basics->channelFileName(2).isEmpty()) << "600 characters are more than a name holds";
    EXPECT_TRUE(basics->channelExtension(2).isEmpty());
    EXPECT_TRUE(basics->channelFileName(3).isEmpty()) << "ends past the units used";
    EXPECT_TRUE(basics->channelExtension(4).isEmpty()) << "a negative name length puts it before its start";
    // No further channel reads a name, though the count is 100.
    for (int i = 5; i < 100; ++i) EXPECT_TRUE(basics->channelFileName(i).isEmpty()) << i;

    // The later channels do not follow each other: no text moves.
    const QByteArray before = bytesOf(*basics);
    basics->channelSetFileName(0, _kqString<500>("abc"));
    basics->channelSetExtension(0, _kqString<25>(".exr"));
    // Channel 3's text ends past the used units, so setting it is refused as well.
    basics->channelSet(3, _kqString<500>("n"), _kqString<25>(".x"));
    EXPECT_EQ(bytesOf(*basics), before);

    auto untouched = _JobBasics::create();
    const QByteArray fresh = bytesOf(*untouched);
    // A source one byte short and a null source are both refused.
    EXPECT_FALSE(untouched->copyFromWire(before.constData(), before.size() - 1));
    EXPECT_FALSE(untouched->copyFromWire(nullptr, before.size()));
    // A refused copy leaves the record as it was.
    EXPECT_EQ(bytesOf(*untouched), fresh);
}

TEST(JobBasics, SplitsTheMainImageAndEveryChannel) {
    auto basics = _JobBasics::create();
    // The scene name supplies the SceneFolder used in the second split.
    basics->sceneName = R"(P:\project1\scenes\shot010.mb)";
    basics->imageDir = R"(D:\out\)";
    basics->imageFileName = "beauty.####.exr";
    // The padding set here is replaced by the 4 taken from "####".
    basics->imageFramePadding = 2;
    // Three channels hold the whole name with an empty extension, and the last is already split.
    // The relative, network, variable and absolute names each take a different path through the
    // split.
    putChannels(*basics, {{"depth.%03d.tif", ""},
                          {R"(\\srv\out\mask.#.png)", ""},
                          {R"(<Layer>\film)", ".mov"},
                          {R"(C:\out\normal.)", ".exr"}});

    // Splits the main image and every channel; in this call the "%03d" of the depth channel is
    // taken as a frame mark.
    basics->splitImageFileInto_DirFileExt(true);

    // Expected text per channel. The relative name gets the job's directory in front with the
    // backslashes it was given, though the job's own directory comes out with "/" in the same
    // call.
    const std::pair<QString, QString> channels[] = {
        {R"(D:\out\depth.)", ".tif"},  // relative: below imageDir
        {R"(\\srv\out\mask.)", ".png"},
        {R"(<Layer>\film.mov)", ""},  // a single file keeps no extension of its own
        {R"(C:\out\normal.)", ".exr"},
    };
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(basics->channelFileName(i).toQString(), channels[i].first) << i;
        EXPECT_EQ(basics->channelExtension(i).toQString(), channels[i].second) << i;
    }
    EXPECT_EQ(basics->imageDir.toQString(), "D:/out/") << "a name without a separator makes the directory use /";
    EXPECT_EQ(basics->imageFileName.toQString(), "beauty.");
    EXPECT_EQ(basics->imageExtension.toQString(), ".exr");
    EXPECT_EQ(basics->imageFramePadding, 4) << "the channels' padding does not reach the job";
    // ".exr" is not a movie ending, so the main image is no single output file.
    EXPECT_EQ(basics->imageSingleOutputFile, 0);

    // Clearing the directory and extension makes the split work on the whole path held in
    // imageFileName.
    basics->imageDir.clear();
    basics->imageExtension.clear();
    basics->imageFileName = R"(P:\project1\scenes\images\take.mov)";
    basics->splitImageFileInto_DirFileExt(false);
    // The path lies under the scene's folder, so it is written with <SceneFolder>. The ".mov"
    // ending makes it a single output with no separate extension.
    EXPECT_EQ(basics->imageDir.toQString(), R"(<SceneFolder>images\)");
    EXPECT_EQ(basics->imageFileName.toQString(), "take.mov");
    EXPECT_TRUE(basics->imageExtension.isEmpty());
    EXPECT_EQ(basics->imageSingleOutputFile, 1);
}

TEST(JobBasics, SceneDisplayNames) {
    // A name starting with "!" is shown unchanged. Otherwise ".mb" or ".lws" is dropped and
    // folders named render_pictures or scenes, in any case, are left out. A path with folders
    // shows only its last folder after "...\", with four blanks after each separator, while
    // "C:\shot" keeps its drive. The bare "a.mb" keeps its ending, the angle-bracket rows show how
    // variables come out, and an empty name gives an empty display.
    const std::pair<QString, QString> cases[] = {
        {R"(!C:\x\y.mb)", R"(!C:\x\y.mb)"},
        {R"(C:\projects\RENDER_PICTURES\film\scenes\shot010.mb)", R"(...\    film\    shot010)"},
        {R"(C:\p\render_pictures\SCENES\a.mb)", R"(...\    p\    a)"},
        {R"(C:\shot.mb)", R"(C:\shot)"},
        {R"(C:\a\shot.mb)", R"(...\    a\    shot)"},
        {"shot.mb", "shot"},
        {"a.mb", "a.mb"},
        {R"(\\server\share\<FN4>shot.mb)", R"(server\    shareshot)"},
        {R"(C:\x\<Scene>.lws)", R"(...\    x\    Scene)"},
        {R"(C:\x\shot<FN2>.lws)", R"(...\    x\    shot2)"},
        {"", ""},
    };
    auto basics = _JobBasics::create();
    // One record serves every row, so each display name must come from the current sceneName
    // alone.
    for (const auto& [scene, shown] : cases) {
        basics->sceneName = scene;
        EXPECT_EQ(basics->getSceneDisplayName(), shown) << scene.toStdString();
    }
}

}  // namespace
