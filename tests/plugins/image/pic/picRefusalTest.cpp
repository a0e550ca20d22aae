// PIC files this plug-in does not decode are refused with their code and text, by the
// loader and again by the decoder.

#include "picTesting.h"

#include "pluginReturn.h"

#include <gtest/gtest.h>

namespace {

const RefusedFile refusedFiles[] = {
    {&picUnderTest, "refuse_magic.pic", rUnsupportedFormat, "pic  ERR: Wrong Magic Number!"},
    {&picUnderTest, "refuse_kind.pic", rUnsupportedFormat, "pic  ERR: Wrong PICT Number!"},
    {&picUnderTest, "refuse_three_packets.pic", rUnsupportedFormat, "pic  ERR: Wrong channel Number!"},
    {&picUnderTest, "refuse_endless_chain.pic", rUnsupportedFormat, "pic  ERR: Wrong channel Number!"},
    {&picUnderTest, "refuse_zero_height.pic", rUnsupportedFormat, "pic  compressed ERR: Unsupported image size!"},
    {&picUnderTest, "refuse_truncated.pic", rWrongFileSize, "pic  ERR: Pixel data exceeds the file!"},
    {&picUnderTest, "refuse_short.pic", rWrongFileSize, "pic  ERR: File too short!", false},
};

INSTANTIATE_TEST_SUITE_P(Pic, RefusedFixture, testing::ValuesIn(refusedFiles), FixtureTestName());

TEST(PicRefusal, EveryCutOfAFileIsRefusedThroughTheHost) {
    expectEveryCutRefused(KQ_PIC_PLUGIN, picFixtures().bytes("mixed_rgb.pic"));
}

constexpr uint8_t raw = 0, pureRuns = 1, mixedRuns = 2, unknownCoding = 5;
constexpr uint8_t rgb = 0xE0, red = 0x80, noChannel = 0x08;

// A few bytes declaring a large image by each way the row sizes can be counted: every
// file is refused by the loader, before a host allocates its pixels.
TEST(PicRefusal, SmallFilesDeclaringLargeImages) {
    const std::vector<uint8_t> oneRun{128, 0xFF, 0xFF, 1, 2, 3};  // a long run of 65535 pixels
    const RefusedBytes files[] = {
        {"a packet of a coding this plug-in does not know", picFile(32768, 32768, {{8, unknownCoding, rgb}}, {}),
         rUnsupportedFormat, "pic  compressed ERR: No channel data!"},
        {"a raw packet of no channel", picFile(32768, 32768, {{8, raw, noChannel}}, {}), rUnsupportedFormat,
         "pic  ERR: No channel data!"},
        {"run-length packets of no channel",
         picFile(65535, 65535, {{8, mixedRuns, 0}, {8, pureRuns, 0}}, {128, 0xFF, 0xFF}), rUnsupportedFormat,
         "pic  compressed ERR: No channel data!"},
        {"raw rows", picFile(65535, 65535, {{8, raw, rgb}}, {1, 2, 3}), rWrongFileSize,
         "pic  ERR: Pixel data exceeds the file!"},
        {"pure runs of 255 pixels", picFile(65535, 65535, {{8, pureRuns, rgb}}, {255, 1, 2, 3}), rWrongFileSize,
         "pic  compressed ERR: Pixel data exceeds the file!"},
        {"one long run a row", picFile(65535, 65535, {{8, mixedRuns, rgb}}, oneRun), rWrongFileSize,
         "pic  compressed ERR: Pixel data exceeds the file!"},
        {"beside a packet of unknown coding",
         picFile(65535, 2, {{8, unknownCoding, rgb}, {8, mixedRuns, red}}, {128, 0xFF, 0xFF, 1}), rWrongFileSize,
         "pic  compressed ERR: Pixel data exceeds the file!"},
    };
    expectEachRefused(picPlugin(), picStateSize, files);
}

// The shortest codings are counted exactly: one byte less is refused.
TEST(PicRefusal, RowsOfTheShortestCodingAreAccepted) {
    struct Case {
        const char* what;
        int width;
        PicTestPacket packet;
        std::vector<uint8_t> row;
    };
    const Case cases[] = {
        {"a long run", 65535, {8, mixedRuns, rgb}, {128, 0xFF, 0xFF, 1, 2, 3}},
        {"two short runs", 256, {8, mixedRuns, red}, {255, 1, 255, 2}},
        {"pure runs of 255", 510, {8, pureRuns, red}, {255, 1, 255, 2}},
        {"a raw row", 2, {8, raw, rgb}, {1, 2, 3, 4, 5, 6}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> rows = c.row;
        rows.insert(rows.end(), c.row.begin(), c.row.end());
        DirectImageCalls whole(picPlugin(), picStateSize, picFile(c.width, 2, {c.packet}, rows));
        whole.expectLoadAndDecode(rSuccessful);
        rows.pop_back();
        DirectImageCalls cut(picPlugin(), picStateSize, picFile(c.width, 2, {c.packet}, rows));
        EXPECT_EQ(cut.load(), rWrongFileSize);
    }
}

}  // namespace
