// RLA files this plug-in does not decode are refused with their code and text, by the
// loader and again by the decoder.

#include "rlaTesting.h"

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

// oiiotool's files with 16-bit, float or a single channel and with a float depth
// channel; copies of its 8-bit files with one field changed or cut short.
const Refusal refusedFiles[] = {
    {"refuse_oiio_rgb16.rla", rUnsupportedFormat, "Rla rgb ERR: Unsupported storageType!"},
    {"refuse_oiio_float.rla", rUnsupportedFormat, "Rla rgba ERR: Unsupported storageType!"},
    {"refuse_oiio_gray.rla", rUnsupportedFormat, "Rla rgb ERR: Unsupported number of channels!"},
    {"refuse_oiio_float_z.rla", rUnsupportedFormat, "Rla rgba ERR: Unsupported auxType!"},
    {"refuse_revision.rla", rUnsupportedFormat, "Rla  ERR: Wrong Revision!"},
    {"refuse_channel_names.rla", rUnsupportedFormat, "Rla xyza ERR: Unsupported channels!"},
    {"refuse_matte16.rla", rUnsupportedFormat, "Rla rgba ERR: Alpha BitsPerChannel<>RGB BitsPerChannel!"},
    {"refuse_empty_window.rla", rUnsupportedFormat, "Rla rgb ERR: Unsupported image size!"},
    {"refuse_short_table.rla", rWrongFileSize, "Rla rgb ERR: Scanline table exceeds the file!"},
    {"refuse_short.rla", rWrongFileSize, "Rla  ERR: File too short!"},
};

void PrintTo(const Refusal& refusal, std::ostream* out) {
    *out << refusal.name;
}

class RlaRefusal : public testing::TestWithParam<Refusal> {};

TEST_P(RlaRefusal, LoaderAndDecoderRefuseWithTheCodeAndText) {
    const Refusal& refusal = GetParam();
    DirectImageCalls calls(rlaPlugin(), rlaStateSize, rlaFixtures().bytes(refusal.name));
    EXPECT_EQ(calls.load(), refusal.code);
    EXPECT_EQ(utf8Text(calls.header.description), refusal.description);
    if (std::string(refusal.name) == "refuse_short.rla") return;  // no header in the state to decode
    EXPECT_EQ(calls.decode(2, 2), refusal.code);
    EXPECT_TRUE(calls.pixelsUntouched());
}

INSTANTIATE_TEST_SUITE_P(Files, RlaRefusal, testing::ValuesIn(refusedFiles),
                         [](const testing::TestParamInfo<Refusal>& info) {
                             std::string name = info.param.name;
                             return name.substr(0, name.find('.'));
                         });

TEST(RlaRefusal, HeaderRecordsSmallerThan528BytesAreRefusedUntouched) {
    DirectImageCalls calls(rlaPlugin(), rlaStateSize, rlaFixtures().bytes("oiio_rgb8.rla"));
    calls.header.structSize = 527;
    calls.header.description = "host text";
    const _ImageHeader before = calls.header;
    EXPECT_EQ(calls.load(), rKQDataVersionConflict);
    EXPECT_EQ(std::memcmp(&before, &calls.header, sizeof before), 0);

    calls.header.structSize = 600;
    EXPECT_EQ(calls.load(), rSuccessful);
}

}  // namespace
