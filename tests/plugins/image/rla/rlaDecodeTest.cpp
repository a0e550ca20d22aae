// RLA files decode exactly as another decoder reads them: oiiotool's own 8-bit files, and
// 16-bit and float files of our writer that oiiotool reads too.

#include "rlaTesting.h"

#include "pluginReturn.h"

#include <gtest/gtest.h>

namespace {

const AcceptedFile acceptedFiles[] = {
    {&rlaUnderTest, "oiio_rgb8.rla", "Rla rgb", 8, false},
    {&rlaUnderTest, "oiio_rgba8.rla", "Rla rgba", 8, true},
    {&rlaUnderTest, "oiio_grain8.rla", "Rla rgba", 8, true},   // wide grainy rows: short groups side by side
    {&rlaUnderTest, "oiio_rgbaz8.rla", "Rla rgba", 8, true},   // an auxiliary depth channel, not read
    {&rlaUnderTest, "oiio_origin.rla", "Rla rgb", 8, false},   // an active window below 0
    {&rlaUnderTest, "ours_rgb16.rla", "Rla rgb", 16, false},   // the high bytes
    {&rlaUnderTest, "ours_rgba32.rla", "Rla rgba", 32, true},  // floats times 255, truncated
    {&rlaUnderTest, "named_rgba.rla", "Rla rgbaa", 8, false},  // "rgba" and one matte: the matte is not read
};

INSTANTIATE_TEST_SUITE_P(Rla, AcceptedFixture, testing::ValuesIn(acceptedFiles), FixtureTestName());

TEST(RlaDecode, LoaderLeavesTheReaderBigEndianAtTheOffsetTable) {
    DirectImageCalls calls(rlaPlugin(), rlaStateSize, rlaFixtures().bytes("oiio_rgb8.rla"));
    ASSERT_EQ(calls.load(), rSuccessful);
    EXPECT_EQ(calls.reader.byteOrder, 1);
    EXPECT_EQ(calls.reader.position, 740);
}

}  // namespace
