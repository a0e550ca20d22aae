// RLA files this plug-in does not decode are refused with their code and text, by the
// loader and again by the decoder.

#include "rlaTesting.h"

#include "pluginReturn.h"

#include <gtest/gtest.h>

namespace {

// oiiotool's files with 16-bit, float or a single channel and with a float depth
// channel; copies of its 8-bit files with one field changed or cut short.
const RefusedFile refusedFiles[] = {
    {&rlaUnderTest, "refuse_oiio_rgb16.rla", rUnsupportedFormat, "Rla rgb ERR: Unsupported storageType!"},
    {&rlaUnderTest, "refuse_oiio_float.rla", rUnsupportedFormat, "Rla rgba ERR: Unsupported storageType!"},
    {&rlaUnderTest, "refuse_oiio_gray.rla", rUnsupportedFormat, "Rla rgb ERR: Unsupported number of channels!"},
    {&rlaUnderTest, "refuse_oiio_float_z.rla", rUnsupportedFormat, "Rla rgba ERR: Unsupported auxType!"},
    {&rlaUnderTest, "refuse_revision.rla", rUnsupportedFormat, "Rla  ERR: Wrong Revision!"},
    {&rlaUnderTest, "refuse_channel_names.rla", rUnsupportedFormat, "Rla xyza ERR: Unsupported channels!"},
    {&rlaUnderTest, "refuse_matte16.rla", rUnsupportedFormat,
     "Rla rgba ERR: Alpha BitsPerChannel<>RGB BitsPerChannel!"},
    {&rlaUnderTest, "refuse_empty_window.rla", rUnsupportedFormat, "Rla rgb ERR: Unsupported image size!"},
    {&rlaUnderTest, "refuse_short_table.rla", rWrongFileSize, "Rla rgb ERR: Scanline table exceeds the file!"},
    {&rlaUnderTest, "refuse_short.rla", rWrongFileSize, "Rla  ERR: File too short!", false},
};

INSTANTIATE_TEST_SUITE_P(Rla, RefusedFixture, testing::ValuesIn(refusedFiles), FixtureTestName());

TEST(RlaRefusal, HeaderRecordsSmallerThan528BytesAreRefusedUntouched) {
    expectSmallHeaderRecordsRefused(rlaUnderTest, "oiio_rgb8.rla");
}

}  // namespace
