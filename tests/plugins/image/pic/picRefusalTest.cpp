// PIC files this plug-in does not decode are refused with their code and text, by the
// loader and again by the decoder.

#include "picTesting.h"

#include "pluginReturn.h"

#include <gtest/gtest.h>

namespace {

const RefusedFile refusedFiles[] = {
    {&picUnderTest, "refuse_magic.pic", rUnsupportedFormat, "pic  ERR: Wrong Magic Number!"},
    {&picUnderTest, "refuse_kind.pic", rUnsupportedFormat, "pic  ERR: Wrong PICT Number!"},
    {&picUnderTest, "refuse_three_packets.pic", rUnsupportedFormat, "pic  ERR: Wrong channel Number!"},
    {&picUnderTest, "refuse_endless_chain.pic", rUnsupportedFormat, "pic  ERR: Wrong channel Number!"},
    {&picUnderTest, "refuse_zero_height.pic", rUnsupportedFormat, "pic  compressed ERR: Unsupported image size!"},
    {&picUnderTest, "refuse_truncated.pic", rWrongFileSize, "pic  ERR: Pixel data exceeds the file!"},
    {&picUnderTest, "refuse_short.pic", rWrongFileSize, "pic  ERR: File too short!", false},
};

INSTANTIATE_TEST_SUITE_P(Pic, RefusedFixture, testing::ValuesIn(refusedFiles), FixtureTestName());

}  // namespace
