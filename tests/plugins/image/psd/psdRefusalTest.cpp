// Photoshop files this plug-in does not decode are refused with their code and text, by
// the loader and again by the decoder.

#include "psdTesting.h"

#include "pluginReturn.h"

#include <gtest/gtest.h>


namespace {

// ImageMagick's large-document, CMYK, grey and indexed files; copies of its RGB file
// with one field changed or cut short.
const RefusedFile refusedFiles[] = {
    {&psdUnderTest, "refuse_im_psb.psd", rUnsupportedFormat, "psd  ERR: Unsupported version!"},
    {&psdUnderTest, "refuse_im_cmyk.psd", rUnsupportedFormat, "psd  ERR: Unsupported Color Mode!"},
    {&psdUnderTest, "refuse_im_gray.psd", rUnsupportedFormat, "psd  ERR: Unsupported Color Mode!"},
    {&psdUnderTest, "refuse_im_indexed.psd", rUnsupportedFormat, "psd  ERR: Unsupported Color Mode!"},
    {&psdUnderTest, "refuse_magic.psd", rUnsupportedFormat, "psd  ERR: Wrong Magic Number!"},
    {&psdUnderTest, "refuse_depth32.psd", rUnsupportedFormat, "psd  ERR: Unsupported Bit Depth!"},
    {&psdUnderTest, "refuse_two_channels.psd", rUnsupportedFormat, "psd  ERR: Unsupported Channels!"},
    {&psdUnderTest, "refuse_zip.psd", rUnsupportedFormat, "psd  ERR: Unsupported compression!"},
    {&psdUnderTest, "refuse_truncated.psd", rWrongFileSize, "psd  ERR: Pixel data exceeds the file!"},
    {&psdUnderTest, "refuse_short.psd", rWrongFileSize, "psd  ERR: File too short!", false},
};

INSTANTIATE_TEST_SUITE_P(Psd, RefusedFixture, testing::ValuesIn(refusedFiles), FixtureTestName());

TEST(PsdRefusal, EveryCutOfAFileIsRefusedThroughTheHost) {
    expectEveryCutRefused(KQ_PSD_PLUGIN, psdFixtures().bytes("im_rgb8.psd"));
}

// A few bytes declaring a large image, and sections and planes that the data cannot hold:
// every file is refused by the loader, before a host allocates its pixels.
TEST(PsdRefusal, SizesAndSectionsTheDataCannotHold) {
    std::vector<uint8_t> hugeSection = psdFile(1, 1, 3, 8, 0, {{1}, {2}, {3}});
    putBigEndian32(hugeSection, 26, 0xFFFFFFFF);
    std::vector<uint8_t> widest = psdFile(1, 1, 3, 8, 0, {{1}, {2}, {3}});
    putBigEndian32(widest, 18, 0x80000000);
    // 1000 bytes coded in seven runs of 128 and one of 104, and the same one byte short;
    // 256 bytes coded in two runs, the half of a 16-bit row of 256 samples.
    const std::vector<uint8_t> shortestOf1000{0x81, 0, 0x81, 0, 0x81, 0, 0x81, 0, 0x81, 0, 0x81, 0, 0x81, 0, 0x99, 0};
    const std::vector<uint8_t> oneByteShort(shortestOf1000.begin(), shortestOf1000.end() - 1);
    const std::vector<uint8_t> shortestOf256{0x81, 0, 0x81, 0};
    const RefusedBytes files[] = {
        {"width 0", psdFile(0, 1, 3, 8, 0, {}), rUnsupportedFormat, "psd  ERR: Unsupported image size!"},
        {"height 0", psdFile(1, 0, 3, 8, 0, {}), rUnsupportedFormat, "psd  ERR: Unsupported image size!"},
        {"width beyond 31 bits", widest, rUnsupportedFormat, "psd  ERR: Unsupported image size!"},
        {"a section longer than the file", hugeSection, rWrongFileSize, "psd  ERR: File too short!"},
        {"a raw plane missing", psdFile(2, 1, 3, 8, 0, {{1, 1}, {2, 2}}), rWrongFileSize,
         "psd  ERR: Pixel data exceeds the file!"},
        {"raw planes of the largest size", psdFile(0x7FFFFFFF, 0x7FFFFFFF, 3, 16, 0, {{1}, {2}, {3}}),
         rWrongFileSize, "psd  ERR: Pixel data exceeds the file!"},
        {"a row byte-count table cut short", psdFile(2, 2, 3, 8, 1, {{1, 1}}), rWrongFileSize,
         "psd  ERR: Pixel data exceeds the file!"},
        {"a row byte-count table of the largest height", psdFile(1, 0x7FFFFFFF, 3, 8, 1, {{0, 1}}),
         rWrongFileSize, "psd  ERR: Pixel data exceeds the file!"},
        {"PackBits rows of no bytes, 100,000,000 wide", psdFile(100'000'000, 1, 3, 8, 1, {{}, {}, {}}),
         rWrongFileSize, "psd  ERR: Pixel data exceeds the file!"},
        {"PackBits rows of no bytes, the largest width", psdFile(0x7FFFFFFF, 1, 3, 8, 1, {{}, {}, {}}),
         rWrongFileSize, "psd  ERR: Pixel data exceeds the file!"},
        {"a PackBits row one byte short", psdFile(1000, 1, 3, 8, 1, {shortestOf1000, shortestOf1000, oneByteShort}),
         rWrongFileSize, "psd  ERR: Pixel data exceeds the file!"},
        {"16-bit PackBits rows counted as 8-bit ones",
         psdFile(256, 1, 3, 16, 1, {shortestOf256, shortestOf256, shortestOf256}), rWrongFileSize,
         "psd  ERR: Pixel data exceeds the file!"},
        {"an empty PackBits row of the alpha plane",
         psdFile(1000, 1, 4, 8, 1, {shortestOf1000, shortestOf1000, shortestOf1000, {}}), rWrongFileSize,
         "psd  ERR: Pixel data exceeds the file!"},
    };
    expectEachRefused(psdPlugin(), psdStateSize, files);
}

TEST(PsdRefusal, PackBitsRowsOfTheShortestCodingAreAccepted) {
    // 1000 bytes: seven runs of 128 and one of 104, 2 bytes each; the rows of further
    // channels are not decoded and may be shorter.
    const std::vector<uint8_t> shortest{0x81, 1, 0x81, 2, 0x81, 3, 0x81, 4, 0x81, 5, 0x81, 6, 0x81, 7, 0x99, 8};
    const std::vector<uint8_t> file = psdFile(1000, 1, 5, 8, 1, {shortest, shortest, shortest, shortest, {}});
    DirectImageCalls calls(psdPlugin(), psdStateSize, file);
    calls.expectLoadAndDecode(rSuccessful);
    EXPECT_EQ(calls.pixel(999, 0), rgbaWord(8, 8, 8, 8));
}

TEST(PsdRefusal, HeaderRecordsSmallerThan528BytesAreRefusedUntouched) {
    expectSmallHeaderRecordsRefused(psdUnderTest, "im_rgb8.psd");
}

}  // namespace
