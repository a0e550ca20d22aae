// Radiance files of other programs decode to OpenImageIO's floats, raised to 1/gamma where
// the header names a gamma, and to 8-bit channels cut from those floats.

#include "hdrTesting.h"
#include "netpbmFiles.h"
#include "pluginReturn.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

namespace {

struct AcceptedFile {
    const char* name;
    const char* description;
    float gamma;
};

// oiiotool (run-length coded, and flat below 8 pixels a row), ImageMagick (with its GAMMA
// line), and our writer's flat rows wider than 8 pixels.
const AcceptedFile acceptedFiles[] = {
    {"oiio_rle.hdr", "Hdr ", 1.0f},
    {"oiio_flat_w5.hdr", "Hdr ", 1.0f},
    {"im_rle_gamma.hdr", "Hdr  Gamma: 0.454545", 0.454545f},
    {"im_flat_gamma_w5.hdr", "Hdr  Gamma: 0.454545", 0.454545f},
    {"ours_flat_w12.hdr", "Hdr ", 1.0f},
};

void PrintTo(const AcceptedFile& file, std::ostream* out) {
    *out << file.name;
}

// Where the pixels start: after the line that follows the header's empty line.
int32_t sizeLineEnd(const std::vector<uint8_t>& bytes) {
    const uint8_t emptyLine[] = {'\n', '\n'};
    const auto header = std::search(bytes.begin(), bytes.end(), std::begin(emptyLine), std::end(emptyLine));
    return int32_t(std::find(header + 2, bytes.end(), '\n') - bytes.begin() + 1);
}

class HdrDecode : public testing::TestWithParam<AcceptedFile> {};

TEST_P(HdrDecode, MatchesTheReferenceDecode) {
    const AcceptedFile& file = GetParam();
    const auto reference = readPfm(hdrFixtures().path(baseName(file.name) + ".pfm"));
    ASSERT_TRUE(reference);
    const std::vector<uint8_t> bytes = hdrFixtures().bytes(file.name);

    ImageHostSession session(hdrPlugin());
    ASSERT_EQ(session.loadHeader(bytes), rSuccessful) << utf8Text(session.header().description);
    const _ImageHeader header = session.header();
    EXPECT_EQ(utf8Text(header.description), file.description);
    EXPECT_EQ(header.width, reference->width);
    EXPECT_EQ(header.height, reference->height);
    EXPECT_EQ(header.bitsPerChannel, 8);
    EXPECT_EQ(header.hasAlpha, 0);
    EXPECT_EQ(header.dataOffset, sizeLineEnd(bytes));

    ASSERT_EQ(session.decode(PixelKind::rgbaFloat), rSuccessful);
    const std::vector<uint8_t> floats = session.pixels();
    ASSERT_EQ(session.decode(PixelKind::rgba8), rSuccessful);
    const std::vector<uint8_t>& words = session.pixels();

    const size_t pixelCount = size_t(reference->width) * size_t(reference->height);
    ASSERT_EQ(floats.size(), pixelCount * 16);
    for (size_t i = 0; i < pixelCount; ++i) {
        SCOPED_TRACE(testing::Message() << "pixel " << i % reference->width << "," << i / reference->width);
        const float* linear = &reference->samples[i * 3];
        // The encoders write black, and only black, with exponent 0: all four bytes 0.
        const bool black = linear[0] == 0 && linear[1] == 0 && linear[2] == 0;
        float actual[4];
        std::memcpy(actual, &floats[i * 16], sizeof actual);
        for (int c = 0; c < 3; ++c) {
            const float expected = std::pow(linear[c], 1.0f / file.gamma);
            ASSERT_EQ(actual[c], expected) << "channel " << c;
            ASSERT_EQ(words[i * 4 + size_t(c)], expectedByte(expected)) << "channel " << c;
        }
        ASSERT_EQ(actual[3], black ? 0.0f : 1.0f);
        ASSERT_EQ(words[i * 4 + 3], black ? 0 : 255);
    }
}

INSTANTIATE_TEST_SUITE_P(FilesOfOtherPrograms, HdrDecode, testing::ValuesIn(acceptedFiles),
                         [](const testing::TestParamInfo<AcceptedFile>& info) { return baseName(info.param.name); });

TEST(HdrDecode, ConvertsEachPixelFromItsSharedExponent) {
    struct Case {
        uint8_t rgbe[4];
        const char* gammaLine;
        uint32_t word;
        float red;
    };
    const Case cases[] = {
        {{200, 100, 50, 0}, "", 0, 0.0f},                                  // exponent 0: black, alpha 0 too
        {{128, 128, 128, 129}, "", 0xFFFFFFFF, 1.0f},                     // (128 / 256) · 2 = 1.0
        {{128, 64, 0, 128}, "", 0xFF003F7F, 0.5f},                        // 0.5, 0.25, 0
        {{128, 64, 0, 128}, "GAMMA=0.5\n", 0xFF000F3F, 0.25f},            // squared
        {{128, 64, 0, 128}, "GAMMA=not a number\n", 0xFF0087BA, 0.72974f},  // 2.2
        // A gamma that is no finite positive number is ignored: the one before stays.
        {{128, 64, 0, 128}, "GAMMA=nan\n", 0xFF003F7F, 0.5f},
        {{128, 64, 0, 128}, "GAMMA=inf\n", 0xFF003F7F, 0.5f},
        {{128, 64, 0, 128}, "GAMMA=0\n", 0xFF003F7F, 0.5f},
        {{128, 64, 0, 128}, "GAMMA=-2\n", 0xFF003F7F, 0.5f},
        {{128, 64, 0, 128}, "GAMMA=0.5\nGAMMA=NaN\n", 0xFF000F3F, 0.25f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.gammaLine);
        std::vector<uint8_t> pixels;
        for (int i = 0; i < 2; ++i) pixels.insert(pixels.end(), c.rgbe, c.rgbe + 4);
        const std::string header = std::string("#?RADIANCE\n") + c.gammaLine + "\n-Y 1 +X 2\n";
        HdrCalls bytes(hdrFile(header, pixels)), floats(hdrFile(header, pixels));
        ASSERT_EQ(bytes.loadAndDecode(), rSuccessful);
        EXPECT_EQ(bytes.word(1), c.word);
        ASSERT_EQ(floats.loadAndDecode(PixelKind::rgbaFloat), rSuccessful);
        EXPECT_FLOAT_EQ(floats.channel(1, 0), c.red);
    }
}

TEST(HdrDecode, ReadsFlatPixelsFromTheDataOffsetOfTheHostsHeaderCopy) {
    const std::vector<uint8_t> pixels = {128, 128, 128, 129, 0, 0, 0, 0};
    HdrCalls calls(hdrFile("#?RADIANCE\n\n-Y 1 +X 2\n", pixels));
    ASSERT_EQ(calls.load(), rSuccessful);
    calls.header.dataOffset += 4;  // the second pixel's bytes, then too few for two pixels
    EXPECT_EQ(calls.decode(2, 1, false), rWrongFileSize);
    EXPECT_TRUE(calls.pixelsUntouched());
}

TEST(HdrDecode, RecordsNeedNoMoreThanFourByteAlignment) {
    // The fuzzer found the loader reading the reader's 64-bit position through a reference
    // the sanitizer found misaligned; this is the file it used.
    for (const char* name : {"oiio_flat_w5.hdr", "oiio_rle.hdr"})
        for (const PixelKind kind : {PixelKind::rgba8, PixelKind::rgbaFloat})
            EXPECT_EQ(callsOnFourByteBoundaries(hdrPlugin(), hdrStateSize, hdrFixtures().bytes(name), kind),
                      std::make_pair(int(rSuccessful), int(rSuccessful)))
                << name;
}

}  // namespace
