// PIC files this plug-in does not decode are refused with their code and text, by the
// loader and again by the decoder.

#include "picTesting.h"

#include "pluginReturn.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct Refusal {
    const char* name;
    int code;
    const char* description;
};

const Refusal refusedFiles[] = {
    {"refuse_magic.pic", rUnsupportedFormat, "pic  ERR: Wrong Magic Number!"},
    {"refuse_kind.pic", rUnsupportedFormat, "pic  ERR: Wrong PICT Number!"},
    {"refuse_three_packets.pic", rUnsupportedFormat, "pic  ERR: Wrong channel Number!"},
    {"refuse_endless_chain.pic", rUnsupportedFormat, "pic  ERR: Wrong channel Number!"},
    {"refuse_zero_height.pic", rUnsupportedFormat, "pic  compressed ERR: Unsupported image size!"},
    {"refuse_truncated.pic", rWrongFileSize, "pic  ERR: Pixel data exceeds the file!"},
    {"refuse_short.pic", rWrongFileSize, "pic  ERR: File too short!"},
};

void PrintTo(const Refusal& refusal, std::ostream* out) {
    *out << refusal.name;
}

class PicRefusal : public testing::TestWithParam<Refusal> {};

TEST_P(PicRefusal, LoaderAndDecoderRefuseWithTheCodeAndText) {
    const Refusal& refusal = GetParam();
    DirectImageCalls calls(picPlugin(), picStateSize, picFixtures().bytes(refusal.name));
    EXPECT_EQ(calls.load(), refusal.code);
    EXPECT_EQ(utf8Text(calls.header.description), refusal.description);
    if (std::string(refusal.name) == "refuse_short.pic") return;  // no header in the state to decode
    EXPECT_EQ(calls.decode(2, 2), refusal.code);
    EXPECT_TRUE(calls.pixelsUntouched());
}

INSTANTIATE_TEST_SUITE_P(Files, PicRefusal, testing::ValuesIn(refusedFiles),
                         [](const testing::TestParamInfo<Refusal>& info) {
                             std::string name = info.param.name;
                             return name.substr(0, name.find('.'));
                         });

}  // namespace
