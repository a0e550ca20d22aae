// RLA files this plug-in does not decode are refused with their code and text, by the
// loader and again by the decoder.

#include "rlaTesting.h"

#include "pluginReturn.h"

#include <gtest/gtest.h>

#include <bit>
#include <functional>

namespace {

// oiiotool's files with 16-bit, float or a single channel and with a float depth
// channel; copies of its 8-bit files with one field changed or cut short.
const RefusedFile refusedFiles[] = {
    {&rlaUnderTest, "refuse_oiio_rgb16.rla", rUnsupportedFormat, "Rla rgb ERR: Unsupported storageType!"},
    {&rlaUnderTest, "refuse_oiio_float.rla", rUnsupportedFormat, "Rla rgba ERR: Unsupported storageType!"},
    {&rlaUnderTest, "refuse_oiio_gray.rla", rUnsupportedFormat, "Rla rgb ERR: Unsupported number of channels!"},
    {&rlaUnderTest, "refuse_oiio_float_z.rla", rUnsupportedFormat, "Rla rgba ERR: Unsupported auxType!"},
    {&rlaUnderTest, "refuse_revision.rla", rUnsupportedFormat, "Rla  ERR: Wrong Revision!"},
    {&rlaUnderTest, "refuse_channel_names.rla", rUnsupportedFormat, "Rla xyza ERR: Unsupported channels!"},
    {&rlaUnderTest, "refuse_matte16.rla", rUnsupportedFormat,
     "Rla rgba ERR: Alpha BitsPerChannel<>RGB BitsPerChannel!"},
    {&rlaUnderTest, "refuse_empty_window.rla", rUnsupportedFormat, "Rla rgb ERR: Unsupported image size!"},
    {&rlaUnderTest, "refuse_short_table.rla", rWrongFileSize, "Rla rgb ERR: Scanline table exceeds the file!"},
    {&rlaUnderTest, "refuse_short.rla", rWrongFileSize, "Rla  ERR: File too short!", false},
};

INSTANTIATE_TEST_SUITE_P(Rla, RefusedFixture, testing::ValuesIn(refusedFiles), FixtureTestName());

TEST(RlaRefusal, EveryCutOfAFileIsRefusedThroughTheHost) {
    expectEveryCutRefused(KQ_RLA_PLUGIN, rlaFixtures().bytes("oiio_origin.rla"));
}

// A channel block as the file stores it: its length, then its bytes.
std::vector<uint8_t> stored(const RlaBlock& block, int copies = 1) {
    std::vector<uint8_t> bytes;
    for (int i = 0; i < copies; ++i) {
        appendBigEndian16(bytes, uint32_t(block.size()));
        bytes.insert(bytes.end(), block.begin(), block.end());
    }
    return bytes;
}

// An RLA file of width x height whose offset table gives scanline s the offset
// offsetOf(s, first byte behind the table), followed by the data.
std::vector<uint8_t> rlaWithOffsets(int width, int height, int bits,
                                    const std::function<uint32_t(int, uint32_t)>& offsetOf,
                                    const std::vector<uint8_t>& data) {
    std::vector<uint8_t> file = rlaFile(width, height, bits, false, {});
    const uint32_t dataStart = uint32_t(file.size() + 4 * size_t(height));
    for (int s = 0; s < height; ++s) appendBigEndian32(file, offsetOf(s, dataStart));
    file.insert(file.end(), data.begin(), data.end());
    return file;
}

// A few bytes declaring a large image by each way a scanline's place and size are given:
// every file is refused by the loader, before a host allocates its pixels.
TEST(RlaRefusal, SmallFilesDeclaringLargeImages) {
    struct Case {
        const char* what;
        std::vector<uint8_t> file;
        const char* description;
    };
    const RlaBlock runsOf4096(64, 127);  // 32 runs of 128 values: the shortest block of a row of 4096
    const RlaBlock fourNines{3, 9};
    RlaBlock threeFloats;
    for (int i = 0; i < 3; ++i) appendBigEndian32(threeFloats, std::bit_cast<uint32_t>(1.0f));
    std::vector<uint8_t> longLastBlock = stored(fourNines, 3);
    longLastBlock[8] = 0x10;  // the third block's length: 4098 bytes
    std::vector<uint8_t> largestWindow = rlaFile(1, 1, 8, false, {});
    for (const size_t corner : {8, 12}) putBigEndian32(largestWindow, corner, 0x80007FFF);
    const auto sameOffset = [](int, uint32_t start) { return start; };
    const Case cases[] = {
        {"every scanline at the same blocks", rlaWithOffsets(4096, 64, 8, sameOffset, stored(runsOf4096, 3)),
         "Rla rgb ERR: Pixel data exceeds the file!"},
        {"a scanline starting inside the one before",
         rlaWithOffsets(4, 2, 8, [](int s, uint32_t start) { return start + 4 * s; }, stored(fourNines, 4)),
         "Rla rgb ERR: Pixel data exceeds the file!"},
        {"a scanline in the offset table", rlaWithOffsets(4, 1, 8, [](int, uint32_t) { return 740; }, {}),
         "Rla rgb ERR: Pixel data exceeds the file!"},
        {"a scanline past the data", rlaWithOffsets(4, 1, 8, [](int, uint32_t) { return 0xFFFFFFFF; }, {}),
         "Rla rgb ERR: Pixel data exceeds the file!"},
        {"blocks too short for a row of 32767", rlaWithOffsets(32767, 1, 8, sameOffset, stored(fourNines, 3)),
         "Rla rgb ERR: Pixel data exceeds the file!"},
        {"float blocks of fewer values than the row", rlaWithOffsets(4, 1, 32, sameOffset, stored(threeFloats, 3)),
         "Rla rgb ERR: Pixel data exceeds the file!"},
        {"a block longer than the data", rlaWithOffsets(4, 1, 8, sameOffset, longLastBlock),
         "Rla rgb ERR: Pixel data exceeds the file!"},
        {"the largest window without its offset table", largestWindow,
         "Rla rgb ERR: Scanline table exceeds the file!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DirectImageCalls calls(rlaPlugin(), rlaStateSize, c.file);
        EXPECT_EQ(calls.load(), rWrongFileSize);
        EXPECT_EQ(utf8Text(calls.header.description), c.description);
    }
}

TEST(RlaRefusal, ScanlinesMayLieInAnyOrderBehindTheTable) {
    const RlaBlock bottom{3, 1}, top{3, 2};
    std::vector<uint8_t> data = stored(top, 3);
    const std::vector<uint8_t> bottomBlocks = stored(bottom, 3);
    data.insert(data.end(), bottomBlocks.begin(), bottomBlocks.end());
    DirectImageCalls calls(rlaPlugin(), rlaStateSize,
                           rlaWithOffsets(4, 2, 8, [](int s, uint32_t start) { return start + 12 * (1 - s); }, data));
    calls.expectLoadAndDecode(rSuccessful);
    EXPECT_EQ(calls.pixel(3, 1), rgbaWord(1, 1, 1, 0xEE));
    EXPECT_EQ(calls.pixel(3, 0), rgbaWord(2, 2, 2, 0xEE));
}

TEST(RlaRefusal, HeaderRecordsSmallerThan528BytesAreRefusedUntouched) {
    expectSmallHeaderRecordsRefused(rlaUnderTest, "oiio_rgb8.rla");
}

}  // namespace
