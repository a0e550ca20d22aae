// Rows of small PIC files built here: run-length counts, runs and groups that pass the
// row's end, channels that no packet carries, and data that ends too early.

#include "picTesting.h"

#include "pluginReturn.h"

#include <gtest/gtest.h>

namespace {

constexpr uint8_t raw = 0, pureRuns = 1, mixedRuns = 2;
constexpr uint8_t rgb = 0xE0, rgba = 0xF0;

TEST(PicRow, MixedRunsRepeatUpTo128TimesOrByASixteenBitCountClippedAtTheRowsEnd) {
    const std::vector<uint8_t> rows{
        255, 1, 2, 3, 4,                          // 128 pixels
        128, 0x01, 0x2C, 5, 6, 7, 8,              // 300, clipped to 72
        2, 9, 9, 9, 9, 8, 8, 8, 8, 7, 7, 7, 7,    // three literal pixels
        128, 0x01, 0x2C, 6, 6, 6, 6,
    };
    DirectImageCalls calls(picPlugin(), picStateSize, picFile(200, 2, {{8, mixedRuns, rgba}}, rows));
    calls.expectLoadAndDecode(rSuccessful);
    EXPECT_EQ(calls.pixel(127, 0), rgbaWord(1, 2, 3, 4));
    EXPECT_EQ(calls.pixel(128, 0), rgbaWord(5, 6, 7, 8));
    EXPECT_EQ(calls.pixel(199, 0), rgbaWord(5, 6, 7, 8));
    EXPECT_EQ(calls.pixel(0, 1), rgbaWord(9, 9, 9, 9));
    EXPECT_EQ(calls.pixel(2, 1), rgbaWord(7, 7, 7, 7));
    EXPECT_EQ(calls.pixel(199, 1), rgbaWord(6, 6, 6, 6));
}

TEST(PicRow, GroupsAndRunsStopAtTheRowsEnd) {
    // A literal group of four in a row of two reads two pixels; the next row follows.
    const std::vector<uint8_t> groups{3, 1, 1, 1, 2, 2, 2, 1, 3, 3, 3, 4, 4, 4};
    DirectImageCalls mixed(picPlugin(), picStateSize, picFile(2, 2, {{8, mixedRuns, rgb}}, groups));
    mixed.expectLoadAndDecode(rSuccessful);
    EXPECT_EQ(mixed.pixel(1, 0), rgbaWord(2, 2, 2, 255));
    EXPECT_EQ(mixed.pixel(0, 1), rgbaWord(3, 3, 3, 255));
    EXPECT_EQ(mixed.pixel(1, 1), rgbaWord(4, 4, 4, 255));

    // A pure run of five in the last pixel of a row fills only that one.
    const std::vector<uint8_t> runs{2, 1, 1, 1, 1, 5, 2, 2, 2, 2, 3, 3, 3, 3, 3};
    DirectImageCalls pure(picPlugin(), picStateSize, picFile(3, 2, {{8, pureRuns, rgba}}, runs));
    pure.expectLoadAndDecode(rSuccessful);
    EXPECT_EQ(pure.pixel(1, 0), rgbaWord(1, 1, 1, 1));
    EXPECT_EQ(pure.pixel(2, 0), rgbaWord(2, 2, 2, 2));
    EXPECT_EQ(pure.pixel(0, 1), rgbaWord(3, 3, 3, 3));
}

TEST(PicRow, ChannelsNoPacketCarriesStayGreyAndOpaque) {
    // Red raw; green and blue in a packet whose coding this plug-in does not know.
    DirectImageCalls unknown(picPlugin(), picStateSize, picFile(2, 1, {{8, raw, 0x80}, {8, 5, 0x60}}, {7, 8}));
    unknown.expectLoadAndDecode(rSuccessful);
    EXPECT_EQ(unknown.pixel(0, 0), rgbaWord(7, 0xCC, 0xCC, 0xFF));
    EXPECT_EQ(unknown.pixel(1, 0), rgbaWord(8, 0xCC, 0xCC, 0xFF));

    // A run-length packet that carries no channel: its counts alone.
    DirectImageCalls empty(picPlugin(), picStateSize, picFile(2, 1, {{8, raw, 0x80}, {8, pureRuns, 0}}, {7, 8, 2}));
    empty.expectLoadAndDecode(rSuccessful);
    EXPECT_EQ(empty.pixel(1, 0), rgbaWord(8, 0xCC, 0xCC, 0xFF));
}

TEST(PicRow, RunLengthDataEndingEarlyIsADataErrorAfterTheRowsBefore) {
    const std::vector<uint8_t> rows{1, 1, 1, 1, 2, 2, 2, 1, 3, 3};
    DirectImageCalls calls(picPlugin(), picStateSize, picFile(2, 2, {{8, mixedRuns, rgb}}, rows));
    calls.expectLoadAndDecode(rDataError);
    EXPECT_EQ(calls.pixel(1, 0), rgbaWord(2, 2, 2, 255));
    EXPECT_EQ(calls.pixel(0, 1), DirectImageCalls::untouched);
}

}  // namespace
