/*
 * Defines the bodies of the two fixture suites and the small-header check that test programs
 * share. An accepted file is loaded through an ImageHostSession, its header fields are checked
 * against its table row and its reference decode, and its 8-bit decode is compared with that
 * reference pixel by pixel. A refused file goes through DirectImageCalls, so that the loader's
 * code and text can be checked and, when the loader leaves a filled state, the decoder's refusal
 * too. Each plug-in module comes from loadedPlugin, which loads it once per test program.
 */
#include "imageFixtureSuites.h"

#include "imagePluginTesting.h"
#include "pluginReturn.h"

#include <utility>

// Programs whose plug-in has no such fixtures leave a suite out.
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(AcceptedFixture);
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(RefusedFixture);

void PrintTo(const AcceptedFile& file, std::ostream* out) {
    *out << file.name;
}

void PrintTo(const RefusedFile& file, std::ostream* out) {
    *out << file.name;
}

TEST_P(AcceptedFixture, MatchesTheReferenceDecode) {
    const AcceptedFile& file = GetParam();
    const ImageFixtures fixtures(file.plugin->fixtureFolder);
    const auto reference = fixtures.reference(file.name);
    ASSERT_TRUE(reference);
    // The reference must carry an alpha channel exactly when the table says the file has one, or
    // the pixel comparison would check the wrong alpha.
    EXPECT_EQ(reference->depth, file.hasAlpha ? 4 : 3);
    const std::vector<uint8_t> bytes = fixtures.bytes(file.name);

    ImageHostSession session(loadedPlugin(file.plugin->path));
    // On failure the plug-in's own description says why it refused.
    ASSERT_EQ(session.loadHeader(bytes), rSuccessful) << utf8Text(session.header().description);
    const _ImageHeader& header = session.header();
    EXPECT_EQ(utf8Text(header.description), file.description);
    EXPECT_EQ(header.width, reference->width);
    EXPECT_EQ(header.height, reference->height);
    EXPECT_EQ(header.bitsPerChannel, file.bitsPerChannel);
    EXPECT_EQ(header.hasAlpha, file.hasAlpha);
    EXPECT_EQ(header.miscFlag, file.plugin->miscFlagWhenAccepted);
    // dataOffset defaults to 0 in the table, so formats that name no offset must leave it at 0.
    EXPECT_EQ(header.dataOffset, file.dataOffset);

    ASSERT_EQ(session.decode(PixelKind::rgba8), rSuccessful);
    // The reference's depth decides whether alpha comes from the reference or must equal the
    // plug-in's alphaWithoutChannel.
    expectMatchesReference(session.pixels(), *reference, file.plugin->alphaWithoutChannel);
}

TEST_P(RefusedFixture, LoaderAndDecoderRefuseWithTheCodeAndText) {
    const RefusedFile& file = GetParam();
    const PluginUnderTest& plugin = *file.plugin;
    DirectImageCalls calls(loadedPlugin(plugin.path), plugin.stateSize,
                           ImageFixtures(plugin.fixtureFolder).bytes(file.name));
    // A file too short to leave a header has no state for the decoder, so only the loader's code
    // and text are checked.
    if (file.stateFilled) {
        expectRefused(calls, file.code, file.description);
        return;
    }
    EXPECT_EQ(calls.load(), file.code);
    EXPECT_EQ(utf8Text(calls.header.description), file.description);
}

void expectSmallHeaderRecordsRefused(const PluginUnderTest& plugin, const std::string& acceptedFile) {
    DirectImageCalls calls(loadedPlugin(plugin.path), plugin.stateSize,
                           ImageFixtures(plugin.fixtureFolder).bytes(acceptedFile));
    // 527 is one byte under the 528-byte record: the load must be refused and the record left
    // exactly as the host filled it.
    EXPECT_EQ(loadWithRecordSize(calls, 527), std::make_pair(int(rKQDataVersionConflict), true));
    // The same calls load again over a larger record, so the earlier refusal must not stop a later
    // load.
    EXPECT_EQ(loadWithRecordSize(calls, 600).first, rSuccessful);
}
