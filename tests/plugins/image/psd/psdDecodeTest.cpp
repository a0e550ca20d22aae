// Photoshop files written by ImageMagick decode exactly as PIL or oiiotool read them.

#include "psdTesting.h"

#include <gtest/gtest.h>

namespace {

// PackBits rows padded with the no-op byte 128 unless raw; 16-bit files give their high bytes.
const AcceptedFile acceptedFiles[] = {
    {&psdUnderTest, "im_rgb8.psd", "psd ", 8, false},       {&psdUnderTest, "im_rgba8.psd", "psd ", 8, true},
    {&psdUnderTest, "im_rgb8_raw.psd", "psd ", 8, false},   {&psdUnderTest, "im_layers8.psd", "psd ", 8, false},
    {&psdUnderTest, "im_rgb16.psd", "psd ", 16, false},     {&psdUnderTest, "im_rgb16_raw.psd", "psd ", 16, false},
    {&psdUnderTest, "im_rgba16.psd", "psd ", 16, true},
    {&psdUnderTest, "im_grain8.psd", "psd ", 8, true},  // wide grainy rows: four planes side by side
};

INSTANTIATE_TEST_SUITE_P(Psd, AcceptedFixture, testing::ValuesIn(acceptedFiles), FixtureTestName());

}  // namespace
