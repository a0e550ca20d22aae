// Photoshop files written by ImageMagick decode exactly as PIL or oiiotool read them.

#include "psdTesting.h"

#include "pluginReturn.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct AcceptedFile {
    const char* name;
    int bits;
    bool hasAlpha;
};

// PackBits rows padded with the no-op byte 128 unless raw; 16-bit files give their high bytes.
const AcceptedFile acceptedFiles[] = {
    {"im_rgb8.psd", 8, false},      {"im_rgba8.psd", 8, true},   {"im_rgb8_raw.psd", 8, false},
    {"im_layers8.psd", 8, false},   {"im_rgb16.psd", 16, false}, {"im_rgb16_raw.psd", 16, false},
    {"im_rgba16.psd", 16, true},
};

void PrintTo(const AcceptedFile& file, std::ostream* out) {
    *out << file.name;
}

class PsdDecode : public testing::TestWithParam<AcceptedFile> {};

TEST_P(PsdDecode, MatchesTheReferenceDecode) {
    const AcceptedFile& file = GetParam();
    const auto reference = psdFixtures().reference(file.name);
    ASSERT_TRUE(reference);
    const std::vector<uint8_t> bytes = psdFixtures().bytes(file.name);

    ImageHostSession session(psdPlugin());
    ASSERT_EQ(session.loadHeader(bytes), rSuccessful) << utf8Text(session.header().description);
    const _ImageHeader& header = session.header();
    EXPECT_EQ(utf8Text(header.description), "psd ");
    EXPECT_EQ(header.width, reference->width);
    EXPECT_EQ(header.height, reference->height);
    EXPECT_EQ(header.bitsPerChannel, file.bits);
    EXPECT_EQ(header.hasAlpha, file.hasAlpha);
    EXPECT_EQ(header.miscFlag, 0);
    EXPECT_EQ(reference->depth, file.hasAlpha ? 4 : 3);

    ASSERT_EQ(session.decode(PixelKind::rgba8), rSuccessful);
    expectMatchesReference(session.pixels(), *reference, 0);
}

INSTANTIATE_TEST_SUITE_P(Files, PsdDecode, testing::ValuesIn(acceptedFiles),
                         [](const testing::TestParamInfo<AcceptedFile>& info) {
                             std::string name = info.param.name;
                             return name.substr(0, name.find('.'));
                         });

}  // namespace
