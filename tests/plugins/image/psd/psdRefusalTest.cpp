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

TEST(PsdRefusal, SizesAndSectionsTheDataCannotHold) {
    struct Case {
        const char* what;
        std::vector<uint8_t> file;
        int code;
        const char* description;
    };
    std::vector<uint8_t> hugeSection = psdFile(1, 1, 3, 8, 0, {{1}, {2}, {3}});
    putBigEndian32(hugeSection, 26, 0xFFFFFFFF);
    std::vector<uint8_t> widest = psdFile(1, 1, 3, 8, 0, {{1}, {2}, {3}});
    putBigEndian32(widest, 18, 0x80000000);
    const Case cases[] = {
        {"width 0", psdFile(0, 1, 3, 8, 0, {}), rUnsupportedFormat, "psd  ERR: Unsupported image size!"},
        {"height 0", psdFile(1, 0, 3, 8, 0, {}), rUnsupportedFormat, "psd  ERR: Unsupported image size!"},
        {"width beyond 31 bits", widest, rUnsupportedFormat, "psd  ERR: Unsupported image size!"},
        {"a section longer than the file", hugeSection, rWrongFileSize, "psd  ERR: File too short!"},
        {"a raw plane missing", psdFile(2, 1, 3, 8, 0, {{1, 1}, {2, 2}}), rWrongFileSize,
         "psd  ERR: Pixel data exceeds the file!"},
        {"a row byte-count table cut short", psdFile(2, 2, 3, 8, 1, {{1, 1}}), rWrongFileSize,
         "psd  ERR: Pixel data exceeds the file!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DirectImageCalls calls(psdPlugin(), psdStateSize, c.file);
        EXPECT_EQ(calls.load(), c.code);
        EXPECT_EQ(utf8Text(calls.header.description), c.description);
    }
}

TEST(PsdRefusal, HeaderRecordsSmallerThan528BytesAreRefusedUntouched) {
    expectSmallHeaderRecordsRefused(psdUnderTest, "im_rgb8.psd");
}

}  // namespace
