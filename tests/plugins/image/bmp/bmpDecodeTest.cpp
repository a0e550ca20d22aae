// Bitmaps written by other programs decode exactly as another decoder reads them.

#include "bmpTestFiles.h"
#include "netpbmFiles.h"
#include "pluginReturn.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct AcceptedFile {
    const char* name;
    bool hasAlpha;
};

// ImageMagick BMP3 (widths with and without row padding) and its default version 5
// header, PIL, oiiotool, and a top-down file of our own writer.
const AcceptedFile acceptedFiles[] = {
    {"im_bmp3_24_w3.bmp", false}, {"im_bmp3_24_w4.bmp", false}, {"im_bmp3_32.bmp", true},
    {"im_v5_24.bmp", false},      {"pil_24.bmp", false},        {"pil_32.bmp", true},
    {"oiio_24.bmp", false},       {"oiio_32.bmp", true},        {"topdown_24.bmp", false},
    {"demo.bmp", false},
};

void PrintTo(const AcceptedFile& file, std::ostream* out) {
    *out << file.name;
}

class BmpDecode : public testing::TestWithParam<AcceptedFile> {};

TEST_P(BmpDecode, MatchesTheReferenceDecode) {
    const AcceptedFile& file = GetParam();
    const std::string name = file.name;
    const auto reference = readPam(fixturePath(name.substr(0, name.size() - 4) + ".pam"));
    ASSERT_TRUE(reference);
    const std::vector<uint8_t> bytes = fixtureBytes(name);

    ImageHostSession session(bmpPlugin());
    ASSERT_EQ(session.loadHeader(bytes), rSuccessful) << utf8Text(session.header().description);
    const _ImageHeader& header = session.header();
    EXPECT_EQ(header.width, reference->width);
    EXPECT_EQ(header.height, reference->height);
    EXPECT_EQ(header.bitsPerChannel, 8);
    EXPECT_EQ(header.hasAlpha, file.hasAlpha);
    EXPECT_EQ(header.miscFlag, 1);
    EXPECT_EQ(utf8Text(header.description), file.hasAlpha ? "bmp  RGBA" : "bmp  RGB");
    EXPECT_EQ(reference->depth, file.hasAlpha ? 4 : 3);

    ASSERT_EQ(session.decode(PixelKind::rgba8), rSuccessful);
    // Without an alpha channel the fourth byte of the word stays 0.
    expectPixelsMatch(session.pixels(), *reference, 0);
}

INSTANTIATE_TEST_SUITE_P(FilesOfOtherPrograms, BmpDecode, testing::ValuesIn(acceptedFiles),
                         [](const testing::TestParamInfo<AcceptedFile>& info) {
                             std::string name = info.param.name;
                             name.resize(name.size() - 4);
                             return name;
                         });

TEST(BmpDecode, ReadsItsValuesLittleEndianWhateverTheByteOrderFlag) {
    // The host's reader may carry another plug-in's big-endian flag.
    const std::vector<uint8_t> bytes = fixtureBytes("im_bmp3_32.bmp");
    _ImageMemReader reader{};
    reader.data = bytes.data();
    reader.dataSize = reader.fileSize = int64_t(bytes.size());
    reader.byteOrder = 1;
    _ImageHeader header{};
    header.structSize = 528;
    std::vector<uint8_t> state(30054);
    _ImageCall call{&reader, &header, state.data()};
    ASSERT_EQ(bmpPlugin().loadHeader(&call), rSuccessful);
    EXPECT_EQ(header.width, 5);
    EXPECT_EQ(header.height, 3);
}

}  // namespace
