// PIC files of our writer decode exactly as oiiotool reads them (raw and pure run-length
// files as it reads their mixed run-length twins).

#include "picTesting.h"

#include "pluginReturn.h"

#include <gtest/gtest.h>

namespace {

const AcceptedFile acceptedFiles[] = {
    {&picUnderTest, "mixed_rgba.pic", "pic  compressed", 8, true},
    {&picUnderTest, "mixed_rgb_alpha.pic", "pic  compressed", 8, true},  // alpha in a packet of its own
    {&picUnderTest, "mixed_rgb.pic", "pic  compressed", 8, false},       // alpha stays 255
    {&picUnderTest, "raw_rgb_alpha.pic", "pic ", 8, true},
    {&picUnderTest, "pure_rgba.pic", "pic  compressed", 8, true},
    {&picUnderTest, "mixed_rgb_raw_alpha.pic", "pic ", 8, true},  // the last packet says whether it is compressed
};

INSTANTIATE_TEST_SUITE_P(Pic, AcceptedFixture, testing::ValuesIn(acceptedFiles), FixtureTestName());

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
