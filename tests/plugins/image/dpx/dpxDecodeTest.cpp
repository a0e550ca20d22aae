// DPX and Cineon files of other programs decode to the top 8 bits of every code, as
// OpenImageIO decodes them.

#include "dpxTestFiles.h"
#include "netpbmFiles.h"
#include "pluginReturn.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct AcceptedFile {
    const char* name;
    const char* description;
    int bits;
    int32_t dataOffset;
};

// oiiotool in both byte orders, ImageMagick (big-endian), and our writer for what neither
// writes: rows stored bottom-up, four-channel Cineon.
const AcceptedFile acceptedFiles[] = {
    {"oiio_10_le.dpx", "dpx DPX RGB", 10, 8192},
    {"oiio_10_be.dpx", "dpx DPX RGB", 10, 8192},
    {"oiio_10a_le.dpx", "dpx DPX RGBA", 10, 8192},
    {"oiio_10a_be.dpx", "dpx DPX RGBA", 10, 8192},
    {"oiio_10a_w1.dpx", "dpx DPX RGBA", 10, 8192},  // one pixel: a row of two words
    {"oiio_16_le.dpx", "dpx DPX RGB", 16, 8192},
    {"oiio_16_be.dpx", "dpx DPX RGB", 16, 8192},
    {"oiio_16a_le.dpx", "dpx DPX RGBA", 16, 8192},
    {"oiio_16_packed_le.dpx", "dpx DPX RGB", 16, 8192},  // packing 0: laid out as filled
    {"oiio_16a_packed_be.dpx", "dpx DPX RGBA", 16, 8192},
    {"im_10.dpx", "dpx DPX RGB", 10, 8192},
    {"im_10a.dpx", "dpx DPX RGBA", 10, 8192},
    {"im_12.dpx", "dpx DPX RGB", 12, 8192},  // 15 units a row: rows share a word
    {"ours_12a.dpx", "dpx DPX RGBA", 12, 8192},
    {"im_16.dpx", "dpx DPX RGB", 16, 8192},  // packing 0
    {"im_16a.dpx", "dpx DPX RGBA", 16, 8192},
    {"im_cin_10.cin", "dpx CIN RGB", 10, 2048},
    {"im_cin_12.cin", "dpx CIN RGB", 12, 2048},
    {"im_cin_16.cin", "dpx CIN RGB", 16, 2048},
    {"ours_cin_10a.cin", "dpx CIN RGBA", 10, 2048},
    {"bottomup_10_le.dpx", "dpx DPX RGB", 10, 8192},
    {"bottomup_16a_be.dpx", "dpx DPX RGBA", 16, 8192},
};

void PrintTo(const AcceptedFile& file, std::ostream* out) {
    *out << file.name;
}

class DpxDecode : public testing::TestWithParam<AcceptedFile> {};

TEST_P(DpxDecode, MatchesTheReferenceDecode) {
    const AcceptedFile& file = GetParam();
    const auto reference = readPam(formatFixturePath("dpx", baseName(file.name) + ".pam"));
    ASSERT_TRUE(reference);
    const bool hasAlpha = reference->depth == 4;
    const std::vector<uint8_t> bytes = dpxFixture(file.name);

    ImageHostSession session(dpxPlugin());
    ASSERT_EQ(session.loadHeader(bytes), rSuccessful) << utf8Text(session.header().description);
    const _ImageHeader& header = session.header();
    EXPECT_EQ(utf8Text(header.description), file.description);
    EXPECT_EQ(header.width, reference->width);
    EXPECT_EQ(header.height, reference->height);
    EXPECT_EQ(header.bitsPerChannel, file.bits);
    EXPECT_EQ(header.hasAlpha, hasAlpha);
    EXPECT_EQ(header.dataOffset, file.dataOffset);

    ASSERT_EQ(session.decode(PixelKind::rgba8), rSuccessful);
    expectPixelsMatch(session.pixels(), *reference, 255);
}

INSTANTIATE_TEST_SUITE_P(FilesOfOtherPrograms, DpxDecode, testing::ValuesIn(acceptedFiles),
                         [](const testing::TestParamInfo<AcceptedFile>& info) { return baseName(info.param.name); });

TEST(DpxDecode, LeavesTheReaderInTheFilesByteOrderAfterTheMagicAndOffset) {
    const std::pair<const char*, uint8_t> cases[] = {
        {"oiio_10_le.dpx", 0}, {"oiio_10_be.dpx", 1}, {"im_cin_10.cin", 1}};
    for (const auto& [name, byteOrder] : cases) {
        DpxCalls calls(dpxFixture(name));
        calls.reader.byteOrder = 7;
        ASSERT_EQ(calls.load(), rSuccessful) << name;
        EXPECT_EQ(calls.reader.byteOrder, byteOrder) << name;
        EXPECT_EQ(calls.reader.position, 8) << name;
    }
}

TEST(DpxDecode, LittleAndBigEndianTwinsDecodeAlike) {
    const std::pair<const char*, const char*> twins[] = {{"oiio_10_le.dpx", "oiio_10_be.dpx"},
                                                         {"oiio_10a_le.dpx", "oiio_10a_be.dpx"},
                                                         {"oiio_16_le.dpx", "oiio_16_be.dpx"}};
    for (const auto& [little, big] : twins) {
        DpxCalls a(dpxFixture(little)), b(dpxFixture(big));
        ASSERT_EQ(a.load(), rSuccessful);
        ASSERT_EQ(b.load(), rSuccessful);
        EXPECT_EQ(a.header.dataOffset, b.header.dataOffset);
        ASSERT_EQ(a.decode(a.header.width, a.header.height, a.header.hasAlpha), rSuccessful);
        ASSERT_EQ(b.decode(b.header.width, b.header.height, b.header.hasAlpha), rSuccessful);
        EXPECT_EQ(a.pixels, b.pixels) << little;
    }
}

TEST(DpxDecode, BottomUpRowsLandFromTheBottomWhateverTheNonZeroOrientation) {
    DpxCalls topDown(dpxFixture("oiio_10_le.dpx"));
    ASSERT_EQ(topDown.load(), rSuccessful);
    ASSERT_EQ(topDown.decode(5, 3, false), rSuccessful);
    for (const uint16_t orientation : {1, 2, 7}) {
        std::vector<uint8_t> bytes = dpxFixture("oiio_10_le.dpx");
        putU16(bytes, 768, orientation, false);
        DpxCalls bottomUp(bytes);
        ASSERT_EQ(bottomUp.load(), rSuccessful);
        ASSERT_EQ(bottomUp.decode(5, 3, false), rSuccessful);
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 5; ++x)
                EXPECT_EQ(bottomUp.word(size_t(y * 5 + x)), topDown.word(size_t((2 - y) * 5 + x))) << orientation;
    }
}

TEST(DpxDecode, TheHostsImageRecordSetsSizeAndAlpha) {
    // An RGBA file decoded without alpha reads its components three to a pixel, as the
    // host's record asks; a smaller buffer takes what fits.
    DpxCalls calls(dpxFixture("im_16a.dpx"));
    ASSERT_EQ(calls.load(), rSuccessful);
    ASSERT_EQ(calls.decode(5, 3, false), rSuccessful);
    const auto reference = readPam(formatFixturePath("dpx", "im_16a.pam"));
    ASSERT_TRUE(reference);
    const uint8_t* second = &calls.pixels[4];
    EXPECT_EQ(second[0], reference->samples[3]);  // the first pixel's alpha
    EXPECT_EQ(second[3], 255);

    ASSERT_EQ(calls.decode(2, 1, true), rSuccessful);
    const uint8_t* first = &calls.pixels[0];
    EXPECT_EQ(std::vector<uint8_t>(first, first + 4), std::vector<uint8_t>(reference->samples.begin(),
                                                                            reference->samples.begin() + 4));
}

TEST(DpxDecode, RecordsNeedNoMoreThanFourByteAlignment) {
    for (const char* name : {"oiio_10_le.dpx", "im_cin_10.cin"})
        EXPECT_EQ(callsOnFourByteBoundaries(dpxPlugin(), dpxStateSize, dpxFixture(name), PixelKind::rgba8),
                  std::make_pair(int(rSuccessful), int(rSuccessful)))
            << name;
}

}  // namespace
