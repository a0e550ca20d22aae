// Bitmaps written by other programs decode exactly as another decoder reads them.

#include "bmpTesting.h"

#include "pluginReturn.h"

#include <gtest/gtest.h>

namespace {

// ImageMagick BMP3 (widths with and without row padding) and its default version 5
// header, PIL, oiiotool, and a top-down file of our own writer.
const AcceptedFile acceptedFiles[] = {
    {&bmpUnderTest, "im_bmp3_24_w3.bmp", "bmp  RGB", 8, false},
    {&bmpUnderTest, "im_bmp3_24_w4.bmp", "bmp  RGB", 8, false},
    {&bmpUnderTest, "im_bmp3_32.bmp", "bmp  RGBA", 8, true},
    {&bmpUnderTest, "im_v5_24.bmp", "bmp  RGB", 8, false},
    {&bmpUnderTest, "pil_24.bmp", "bmp  RGB", 8, false},
    {&bmpUnderTest, "pil_32.bmp", "bmp  RGBA", 8, true},
    {&bmpUnderTest, "oiio_24.bmp", "bmp  RGB", 8, false},
    {&bmpUnderTest, "oiio_32.bmp", "bmp  RGBA", 8, true},
    {&bmpUnderTest, "topdown_24.bmp", "bmp  RGB", 8, false},
    {&bmpUnderTest, "demo.bmp", "bmp  RGB", 8, false},
};

INSTANTIATE_TEST_SUITE_P(Bmp, AcceptedFixture, testing::ValuesIn(acceptedFiles), FixtureTestName());

TEST(BmpDecode, ReadsItsValuesLittleEndianWhateverTheByteOrderFlag) {
    // The host's reader may carry another plug-in's big-endian flag.
    DirectImageCalls calls(bmpPlugin(), bmpStateSize, bmpFixtures().bytes("im_bmp3_32.bmp"));
    calls.reader.byteOrder = 1;
    ASSERT_EQ(calls.load(), rSuccessful);
    EXPECT_EQ(calls.header.width, 5);
    EXPECT_EQ(calls.header.height, 3);
}

}  // namespace
