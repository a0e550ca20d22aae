// Rows of small Photoshop files built here: PackBits counts, rows placed by the byte-count
// table, 16-bit samples, and which planes are decoded.

#include "psdTesting.h"

#include "pluginReturn.h"

#include <gtest/gtest.h>

namespace {

using Rows = std::vector<std::vector<uint8_t>>;

TEST(PsdRow, PackBitsCountsRepeatCopyOrDoNothing) {
    std::vector<uint8_t> row{255, 7, 129, 8, 128, 127};  // 2 x 7, 128 x 8, no-op, 128 literals
    for (int i = 0; i < 128; ++i) row.push_back(uint8_t(i));
    DirectImageCalls calls(psdPlugin(), psdStateSize, psdFile(258, 1, 3, 8, 1, {row, row, row}));
    calls.expectLoadAndDecode(rSuccessful);
    EXPECT_EQ(calls.pixel(1, 0), rgbaWord(7, 7, 7, 0xEE));
    EXPECT_EQ(calls.pixel(2, 0), rgbaWord(8, 8, 8, 0xEE));
    EXPECT_EQ(calls.pixel(129, 0), rgbaWord(8, 8, 8, 0xEE));
    EXPECT_EQ(calls.pixel(130, 0), rgbaWord(0, 0, 0, 0xEE));
    EXPECT_EQ(calls.pixel(257, 0), rgbaWord(127, 127, 127, 0xEE));
}

TEST(PsdRow, EachRowStartsWhereTheByteCountTableSays) {
    // Rows that go on after they are full: a run past the end, then a stray count.
    const Rows rows{{1, 1, 2, 0xFE, 9, 0x05}, {0, 3, 0, 4}, {254, 5, 0x80},
                    {255, 6},                 {1, 7, 8},    {255, 9}};
    DirectImageCalls calls(psdPlugin(), psdStateSize, psdFile(2, 2, 3, 8, 1, rows));
    calls.expectLoadAndDecode(rSuccessful);
    EXPECT_EQ(calls.pixel(0, 0), rgbaWord(1, 5, 7, 0xEE));
    EXPECT_EQ(calls.pixel(1, 0), rgbaWord(2, 5, 8, 0xEE));
    EXPECT_EQ(calls.pixel(0, 1), rgbaWord(3, 6, 9, 0xEE));
    EXPECT_EQ(calls.pixel(1, 1), rgbaWord(4, 6, 9, 0xEE));
}

TEST(PsdRow, ARowWhoseBytesEndBeforeItIsFullIsADataError) {
    const Rows rows{{1, 1, 2}, {0, 3}, {255, 5}, {255, 6}, {255, 7}, {255, 8}};
    DirectImageCalls calls(psdPlugin(), psdStateSize, psdFile(2, 2, 3, 8, 1, rows));
    calls.expectLoadAndDecode(rDataError);
    // Rows are decoded from the top, each across the planes: the rows above stay stored,
    // and so does the fault's row up to the fault.
    EXPECT_EQ(calls.pixel(1, 0), rgbaWord(2, 5, 7, 0xEE));
    EXPECT_EQ(calls.pixel(0, 1), rgbaWord(3, 0xEE, 0xEE, 0xEE));
    EXPECT_EQ(calls.pixel(1, 1), DirectImageCalls::untouched);
}

TEST(PsdRow, SixteenBitSamplesGiveTheirHighBytes) {
    const std::vector<uint8_t> coded{3, 0x12, 0x34, 0x56, 0x78};
    DirectImageCalls packed(psdPlugin(), psdStateSize, psdFile(2, 1, 3, 16, 1, {coded, coded, coded}));
    packed.expectLoadAndDecode(rSuccessful);
    const std::vector<uint8_t> plain{0x12, 0x34, 0x56, 0x78};
    DirectImageCalls raw(psdPlugin(), psdStateSize, psdFile(2, 1, 3, 16, 0, {plain, plain, plain}));
    raw.expectLoadAndDecode(rSuccessful);
    for (const DirectImageCalls* calls : {&packed, &raw}) {
        EXPECT_EQ(calls->pixel(0, 0), rgbaWord(0x12, 0x12, 0x12, 0xEE));
        EXPECT_EQ(calls->pixel(1, 0), rgbaWord(0x56, 0x56, 0x56, 0xEE));
    }
}

TEST(PsdRow, FourPlanesAtMostAndOnlyThoseTheImageRecordAsksFor) {
    // The fifth channel's row is broken: it is never read.
    const Rows fiveChannels{{255, 1}, {255, 2}, {255, 3}, {255, 4}, {5}};
    DirectImageCalls calls(psdPlugin(), psdStateSize, psdFile(2, 1, 5, 8, 1, fiveChannels));
    ASSERT_EQ(calls.load(), rSuccessful);
    EXPECT_EQ(calls.header.hasAlpha, 1);
    ASSERT_EQ(calls.decode(), rSuccessful);
    EXPECT_EQ(calls.pixel(1, 0), rgbaWord(1, 2, 3, 4));

    calls.header.hasAlpha = 0;
    ASSERT_EQ(calls.decode(), rSuccessful);
    EXPECT_EQ(calls.pixel(1, 0), rgbaWord(1, 2, 3, 0xEE));

    // Three channels: no fourth plane to read whatever the image record asks.
    DirectImageCalls rgb(psdPlugin(), psdStateSize, psdFile(2, 1, 3, 8, 0, {{1, 1}, {2, 2}, {3, 3}}));
    ASSERT_EQ(rgb.load(), rSuccessful);
    rgb.header.hasAlpha = 1;
    ASSERT_EQ(rgb.decode(), rSuccessful);
    EXPECT_EQ(rgb.pixel(1, 0), rgbaWord(1, 2, 3, 0xEE));
}

}  // namespace
