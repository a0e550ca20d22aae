// Photoshop files this plug-in does not decode are refused with their code and text, by
// the loader and again by the decoder.

#include "psdTesting.h"

#include "pluginReturn.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

struct Refusal {
    const char* name;
    int code;
    const char* description;
};

// ImageMagick's large-document, CMYK, grey and indexed files; copies of its RGB file
// with one field changed or cut short.
const Refusal refusedFiles[] = {
    {"refuse_im_psb.psd", rUnsupportedFormat, "psd  ERR: Unsupported version!"},
    {"refuse_im_cmyk.psd", rUnsupportedFormat, "psd  ERR: Unsupported Color Mode!"},
    {"refuse_im_gray.psd", rUnsupportedFormat, "psd  ERR: Unsupported Color Mode!"},
    {"refuse_im_indexed.psd", rUnsupportedFormat, "psd  ERR: Unsupported Color Mode!"},
    {"refuse_magic.psd", rUnsupportedFormat, "psd  ERR: Wrong Magic Number!"},
    {"refuse_depth32.psd", rUnsupportedFormat, "psd  ERR: Unsupported Bit Depth!"},
    {"refuse_two_channels.psd", rUnsupportedFormat, "psd  ERR: Unsupported Channels!"},
    {"refuse_zip.psd", rUnsupportedFormat, "psd  ERR: Unsupported compression!"},
    {"refuse_truncated.psd", rWrongFileSize, "psd  ERR: Pixel data exceeds the file!"},
    {"refuse_short.psd", rWrongFileSize, "psd  ERR: File too short!"},
};

void PrintTo(const Refusal& refusal, std::ostream* out) {
    *out << refusal.name;
}

class PsdRefusal : public testing::TestWithParam<Refusal> {};

TEST_P(PsdRefusal, LoaderAndDecoderRefuseWithTheCodeAndText) {
    const Refusal& refusal = GetParam();
    DirectImageCalls calls(psdPlugin(), psdStateSize, psdFixtures().bytes(refusal.name));
    EXPECT_EQ(calls.load(), refusal.code);
    EXPECT_EQ(utf8Text(calls.header.description), refusal.description);
    if (std::string(refusal.name) == "refuse_short.psd") return;  // no header in the state to decode
    EXPECT_EQ(calls.decode(2, 2), refusal.code);
    EXPECT_TRUE(calls.pixelsUntouched());
}

INSTANTIATE_TEST_SUITE_P(Files, PsdRefusal, testing::ValuesIn(refusedFiles),
                         [](const testing::TestParamInfo<Refusal>& info) {
                             std::string name = info.param.name;
                             return name.substr(0, name.find('.'));
                         });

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
    DirectImageCalls calls(psdPlugin(), psdStateSize, psdFixtures().bytes("im_rgb8.psd"));
    calls.header.structSize = 527;
    calls.header.description = "host text";
    const _ImageHeader before = calls.header;
    EXPECT_EQ(calls.load(), rKQDataVersionConflict);
    EXPECT_EQ(std::memcmp(&before, &calls.header, sizeof before), 0);
}

}  // namespace
