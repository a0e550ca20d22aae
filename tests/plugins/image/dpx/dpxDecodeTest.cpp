// DPX and Cineon files of other programs decode to the top 8 bits of every code, as
// OpenImageIO decodes them.

#include "dpxTesting.h"

#include "pluginReturn.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// oiiotool in both byte orders, ImageMagick (big-endian), and our writer for what neither
// writes: rows stored bottom-up, four-channel Cineon.
const AcceptedFile acceptedFiles[] = {
    {&dpxUnderTest, "oiio_10_le.dpx", "dpx DPX RGB", 10, false, 8192},
    {&dpxUnderTest, "oiio_10_be.dpx", "dpx DPX RGB", 10, false, 8192},
    {&dpxUnderTest, "oiio_10a_le.dpx", "dpx DPX RGBA", 10, true, 8192},
    {&dpxUnderTest, "oiio_10a_be.dpx", "dpx DPX RGBA", 10, true, 8192},
    {&dpxUnderTest, "oiio_10a_w1.dpx", "dpx DPX RGBA", 10, true, 8192},  // one pixel: a row of two words
    {&dpxUnderTest, "oiio_16_le.dpx", "dpx DPX RGB", 16, false, 8192},
    {&dpxUnderTest, "oiio_16_be.dpx", "dpx DPX RGB", 16, false, 8192},
    {&dpxUnderTest, "oiio_16a_le.dpx", "dpx DPX RGBA", 16, true, 8192},
    {&dpxUnderTest, "oiio_16_packed_le.dpx", "dpx DPX RGB", 16, false, 8192},  // packing 0: laid out as filled
    {&dpxUnderTest, "oiio_16a_packed_be.dpx", "dpx DPX RGBA", 16, true, 8192},
    {&dpxUnderTest, "im_10.dpx", "dpx DPX RGB", 10, false, 8192},
    {&dpxUnderTest, "im_10a.dpx", "dpx DPX RGBA", 10, true, 8192},
    {&dpxUnderTest, "im_12.dpx", "dpx DPX RGB", 12, false, 8192},  // 15 units a row: rows share a word
    {&dpxUnderTest, "ours_12a.dpx", "dpx DPX RGBA", 12, true, 8192},
    {&dpxUnderTest, "im_16.dpx", "dpx DPX RGB", 16, false, 8192},  // packing 0
    {&dpxUnderTest, "im_16a.dpx", "dpx DPX RGBA", 16, true, 8192},
    {&dpxUnderTest, "im_cin_10.cin", "dpx CIN RGB", 10, false, 2048},
    {&dpxUnderTest, "im_cin_12.cin", "dpx CIN RGB", 12, false, 2048},
    {&dpxUnderTest, "im_cin_16.cin", "dpx CIN RGB", 16, false, 2048},
    {&dpxUnderTest, "ours_cin_10a.cin", "dpx CIN RGBA", 10, true, 2048},
    {&dpxUnderTest, "bottomup_10_le.dpx", "dpx DPX RGB", 10, false, 8192},
    {&dpxUnderTest, "bottomup_16a_be.dpx", "dpx DPX RGBA", 16, true, 8192},
};

// Runs every accepted file through `AcceptedFixture`, naming each case with `FixtureTestName`.
INSTANTIATE_TEST_SUITE_P(Dpx, AcceptedFixture, testing::ValuesIn(acceptedFiles), FixtureTestName());

TEST(DpxDecode, LeavesTheReaderInTheFilesByteOrderAfterTheMagicAndOffset) {
    // Byte order 0 means little-endian and 1 big-endian; the Cineon sample is big-endian.
    const std::pair<const char*, uint8_t> cases[] = {
        {"oiio_10_le.dpx", 0}, {"oiio_10_be.dpx", 1}, {"im_cin_10.cin", 1}};
    for (const auto& [name, byteOrder] : cases) {
        DpxCalls calls(dpxFixtures().bytes(name));
        // A preset of 7 shows that `load` sets the byte order rather than leaving it as it was.
        calls.reader.byteOrder = 7;
        ASSERT_EQ(calls.load(), rSuccessful) << name;
        EXPECT_EQ(calls.reader.byteOrder, byteOrder) << name;
        // After the magic and the data offset, four bytes each, the reader sits at byte 8.
        EXPECT_EQ(calls.reader.position, 8) << name;
    }
}

TEST(DpxDecode, LittleAndBigEndianTwinsDecodeAlike) {
    const std::pair<const char*, const char*> twins[] = {{"oiio_10_le.dpx", "oiio_10_be.dpx"},
                                                         {"oiio_10a_le.dpx", "oiio_10a_be.dpx"},
                                                         {"oiio_16_le.dpx", "oiio_16_be.dpx"}};
    for (const auto& [little, big] : twins) {
        DpxCalls a(dpxFixtures().bytes(little)), b(dpxFixtures().bytes(big));
        ASSERT_EQ(a.load(), rSuccessful);
        ASSERT_EQ(b.load(), rSuccessful);
        // The twins differ only in byte order, so their headers and pixels must agree.
        EXPECT_EQ(a.header.dataOffset, b.header.dataOffset);
        ASSERT_EQ(a.decode(a.header.width, a.header.height, a.header.hasAlpha), rSuccessful);
        ASSERT_EQ(b.decode(b.header.width, b.header.height, b.header.hasAlpha), rSuccessful);
        EXPECT_EQ(a.pixels, b.pixels) << little;
    }
}

TEST(DpxDecode, BottomUpRowsLandFromTheBottomWhateverTheNonZeroOrientation) {
    DpxCalls topDown(dpxFixtures().bytes("oiio_10_le.dpx"));
    ASSERT_EQ(topDown.load(), rSuccessful);
    ASSERT_EQ(topDown.decode(5, 3, false), rSuccessful);
    for (const uint16_t orientation : {1, 2, 7}) {
        std::vector<uint8_t> bytes = dpxFixtures().bytes("oiio_10_le.dpx");
        // The orientation field is a 16-bit value at byte 768, written little-endian to match this
        // file.
        putU16(bytes, 768, orientation, false);
        DpxCalls bottomUp(bytes);
        ASSERT_EQ(bottomUp.load(), rSuccessful);
        ASSERT_EQ(bottomUp.decode(5, 3, false), rSuccessful);
        // For orientations 1, 2 and 7, decoded row y must equal top-down row 2 - y; for example,
        // row 0 holds the file's last row.
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 5; ++x)
                EXPECT_EQ(bottomUp.word(size_t(y * 5 + x)), topDown.word(size_t((2 - y) * 5 + x))) << orientation;
    }
}

// Decoding 5 x 3 without alpha makes the second output pixel start at the file's fourth component.
// That is the first pixel's alpha, and the output's own alpha byte is filled with 255.
TEST(DpxDecode, TheHostsImageRecordSetsSizeAndAlpha) {
    // An RGBA file decoded without alpha reads its components three to a pixel, as the
    // host's record asks; a smaller buffer takes what fits.
    DpxCalls calls(dpxFixtures().bytes("im_16a.dpx"));
    ASSERT_EQ(calls.load(), rSuccessful);
    ASSERT_EQ(calls.decode(5, 3, false), rSuccessful);
    const auto reference = dpxFixtures().reference("im_16a.dpx");
    ASSERT_TRUE(reference);
    const uint8_t* second = &calls.pixels[4];
    EXPECT_EQ(second[0], reference->samples[3]);  // the first pixel's alpha
    EXPECT_EQ(second[3], 255);

    // A 2 x 1 record with alpha reads four components a pixel, so the first pixel matches the
    // reference's first four samples.
    ASSERT_EQ(calls.decode(2, 1, true), rSuccessful);
    const uint8_t* first = &calls.pixels[0];
    EXPECT_EQ(std::vector<uint8_t>(first, first + 4), std::vector<uint8_t>(reference->samples.begin(),
                                                                            reference->samples.begin() + 4));
}

TEST(DpxDecode, RecordsNeedNoMoreThanFourByteAlignment) {
    // Expects success from both the load and the decode call, with records placed only on 4-byte
    // boundaries.
    for (const char* name : {"oiio_10_le.dpx", "im_cin_10.cin"})
        EXPECT_EQ(callsOnFourByteBoundaries(dpxPlugin(), dpxStateSize, dpxFixtures().bytes(name), PixelKind::rgba8),
                  std::make_pair(int(rSuccessful), int(rSuccessful)))
            << name;
}

}  // namespace
