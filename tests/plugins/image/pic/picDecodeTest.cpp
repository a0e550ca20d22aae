// PIC files of our writer decode exactly as oiiotool reads them (raw and pure run-length
// files as it reads their mixed run-length twins).

#include "picTesting.h"

#include "pluginReturn.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct AcceptedFile {
    const char* name;
    const char* description;
    bool hasAlpha;
};

const AcceptedFile acceptedFiles[] = {
    {"mixed_rgba.pic", "pic  compressed", true},
    {"mixed_rgb_alpha.pic", "pic  compressed", true},    // alpha in a packet of its own
    {"mixed_rgb.pic", "pic  compressed", false},         // alpha stays 255
    {"raw_rgb_alpha.pic", "pic ", true},
    {"pure_rgba.pic", "pic  compressed", true},
    {"mixed_rgb_raw_alpha.pic", "pic ", true},           // the last packet says whether it is compressed
};

void PrintTo(const AcceptedFile& file, std::ostream* out) {
    *out << file.name;
}

class PicDecode : public testing::TestWithParam<AcceptedFile> {};

TEST_P(PicDecode, MatchesTheReferenceDecode) {
    const AcceptedFile& file = GetParam();
    const auto reference = picFixtures().reference(file.name);
    ASSERT_TRUE(reference);
    const std::vector<uint8_t> bytes = picFixtures().bytes(file.name);

    ImageHostSession session(picPlugin());
    ASSERT_EQ(session.loadHeader(bytes), rSuccessful) << utf8Text(session.header().description);
    const _ImageHeader& header = session.header();
    EXPECT_EQ(utf8Text(header.description), file.description);
    EXPECT_EQ(header.width, reference->width);
    EXPECT_EQ(header.height, reference->height);
    EXPECT_EQ(header.bitsPerChannel, 8);
    EXPECT_EQ(header.hasAlpha, file.hasAlpha);
    EXPECT_EQ(reference->depth, file.hasAlpha ? 4 : 3);

    ASSERT_EQ(session.decode(PixelKind::rgba8), rSuccessful);
    expectMatchesReference(session.pixels(), *reference, 255);
}

INSTANTIATE_TEST_SUITE_P(Files, PicDecode, testing::ValuesIn(acceptedFiles),
                         [](const testing::TestParamInfo<AcceptedFile>& info) {
                             std::string name = info.param.name;
                             return name.substr(0, name.find('.'));
                         });

TEST(PicDecode, LoaderOnlyRaisesTheHostsFieldsAndIgnoresTheRecordSizeAndByteOrder) {
    DirectImageCalls calls(picPlugin(), picStateSize, picFixtures().bytes("mixed_rgb.pic"));
    calls.header.structSize = 527;
    calls.header.hasAlpha = 1;
    calls.header.bitsPerChannel = 12;
    calls.reader.byteOrder = 1;
    ASSERT_EQ(calls.load(), rSuccessful);
    EXPECT_EQ(calls.header.hasAlpha, 1);
    EXPECT_EQ(calls.header.bitsPerChannel, 12);
    EXPECT_EQ(calls.reader.byteOrder, 1);
    EXPECT_EQ(calls.header.width, 300);
}

}  // namespace
