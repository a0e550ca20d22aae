// RLA files decode exactly as another decoder reads them: oiiotool's own 8-bit files, and
// 16-bit and float files of our writer that oiiotool reads too.

#include "rlaTesting.h"

#include "pluginReturn.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct AcceptedFile {
    const char* name;
    const char* description;
    int bits;
    bool hasAlpha;
};

const AcceptedFile acceptedFiles[] = {
    {"oiio_rgb8.rla", "Rla rgb", 8, false},
    {"oiio_rgba8.rla", "Rla rgba", 8, true},
    {"oiio_rgbaz8.rla", "Rla rgba", 8, true},       // an auxiliary depth channel, not read
    {"oiio_origin.rla", "Rla rgb", 8, false},       // an active window below 0
    {"ours_rgb16.rla", "Rla rgb", 16, false},       // the high bytes
    {"ours_rgba32.rla", "Rla rgba", 32, true},      // floats times 255, truncated
    {"named_rgba.rla", "Rla rgbaa", 8, false},      // "rgba" and one matte: the matte is not read
};

void PrintTo(const AcceptedFile& file, std::ostream* out) {
    *out << file.name;
}

class RlaDecode : public testing::TestWithParam<AcceptedFile> {};

TEST_P(RlaDecode, MatchesTheReferenceDecode) {
    const AcceptedFile& file = GetParam();
    const auto reference = rlaFixtures().reference(file.name);
    ASSERT_TRUE(reference);
    const std::vector<uint8_t> bytes = rlaFixtures().bytes(file.name);

    ImageHostSession session(rlaPlugin());
    ASSERT_EQ(session.loadHeader(bytes), rSuccessful) << utf8Text(session.header().description);
    const _ImageHeader& header = session.header();
    EXPECT_EQ(utf8Text(header.description), file.description);
    EXPECT_EQ(header.width, reference->width);
    EXPECT_EQ(header.height, reference->height);
    EXPECT_EQ(header.bitsPerChannel, file.bits);
    EXPECT_EQ(header.hasAlpha, file.hasAlpha);
    EXPECT_EQ(header.miscFlag, 0);
    EXPECT_EQ(reference->depth, file.hasAlpha ? 4 : 3);

    ASSERT_EQ(session.decode(PixelKind::rgba8), rSuccessful);
    // Without a matte the host's alpha bytes stay as it cleared them.
    expectMatchesReference(session.pixels(), *reference, 0);
}

INSTANTIATE_TEST_SUITE_P(Files, RlaDecode, testing::ValuesIn(acceptedFiles),
                         [](const testing::TestParamInfo<AcceptedFile>& info) {
                             std::string name = info.param.name;
                             return name.substr(0, name.find('.'));
                         });

TEST(RlaDecode, LoaderLeavesTheReaderBigEndianAtTheOffsetTable) {
    DirectImageCalls calls(rlaPlugin(), rlaStateSize, rlaFixtures().bytes("oiio_rgb8.rla"));
    ASSERT_EQ(calls.load(), rSuccessful);
    EXPECT_EQ(calls.reader.byteOrder, 1);
    EXPECT_EQ(calls.reader.position, 740);
}

}  // namespace
