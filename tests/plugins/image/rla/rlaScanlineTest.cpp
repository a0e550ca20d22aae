// Scanlines of small RLA files built here: run-length counts, floats, the order of the
// rows, and the answers for inconsistent data.

#include "rlaTesting.h"

#include "pluginReturn.h"

#include <gtest/gtest.h>

#include <bit>
#include <functional>

namespace {

// Pixel words keep red in the lowest byte, then green, blue and alpha: 0x08557733 has red 0x33,
// green 0x77, blue 0x55 and alpha 8.
uint8_t red(uint32_t pixel) { return uint8_t(pixel); }
uint8_t green(uint32_t pixel) { return uint8_t(pixel >> 8); }
uint8_t blue(uint32_t pixel) { return uint8_t(pixel >> 16); }
uint8_t alpha(uint32_t pixel) { return uint8_t(pixel >> 24); }

// Without a matte the decoder leaves the alpha bytes as the host filled them.
constexpr uint8_t untouchedAlpha = DirectImageCalls::untouched >> 24;

// Raw big-endian bit patterns, four bytes per value with no run counts, as a 32-bit channel block
// holds them; 1.0f is written 3F 80 00 00.
RlaBlock floats(std::initializer_list<float> values) {
    RlaBlock block;
    for (const float value : values) appendBigEndian32(block, std::bit_cast<uint32_t>(value));
    return block;
}

TEST(RlaScanline, CountsRepeatOneValueOrCopyLiterals) {
    RlaBlock literals{0x80};  // -128: 128 literal values follow
    for (int i = 0; i < 128; ++i) literals.push_back(uint8_t(i));
    RlaBlock redBlock{127, 0x11};  // 127: the value 128 times
    redBlock.insert(redBlock.end(), literals.begin(), literals.end());
    // In blue, 0xFF (-1) is one literal, 0x44 at x 0, then 128 and 127 repeats of 0x55 fill x 1 to
    // 255; green and the matte are two runs of 128, and the matte block fills alpha.
    const RlaScanline scanline{redBlock, {127, 0x22, 127, 0x33}, {0xFF, 0x44, 127, 0x55, 126, 0x55}, {127, 9, 127, 8}};
    DirectImageCalls calls(rlaPlugin(), rlaStateSize, rlaFile(256, 1, 8, true, {scanline}));
    ASSERT_EQ(calls.load(), rSuccessful);
    ASSERT_EQ(calls.decode(), rSuccessful);
    // These are the two ends of each half: at x 128 red switches from the run to the literal x -
    // 128.
    for (int x : {0, 127, 128, 255}) {
        SCOPED_TRACE(x);
        const uint32_t pixel = calls.pixel(x, 0);
        EXPECT_EQ(red(pixel), x < 128 ? 0x11 : x - 128);
        EXPECT_EQ(green(pixel), x < 128 ? 0x22 : 0x33);
        EXPECT_EQ(blue(pixel), x == 0 ? 0x44 : 0x55);
        EXPECT_EQ(alpha(pixel), x < 128 ? 9 : 8);
    }
}

TEST(RlaScanline, TheFirstStoredScanlineIsTheBottomRow) {
    DirectImageCalls calls(rlaPlugin(), rlaStateSize,
                           rlaFile(1, 2, 8, false, {{{0, 1}, {0, 2}, {0, 3}}, {{0, 4}, {0, 5}, {0, 6}}}));
    ASSERT_EQ(calls.load(), rSuccessful);
    ASSERT_EQ(calls.decode(), rSuccessful);
    // Rows count from the top, so the first stored scanline, values 1 2 3, lands at y 1 of this
    // 2-row image; a count of 0 gives its value once.
    EXPECT_EQ(calls.pixel(0, 1), rgbaWord(1, 2, 3, untouchedAlpha));
    EXPECT_EQ(calls.pixel(0, 0), rgbaWord(4, 5, 6, untouchedAlpha));
}

TEST(RlaScanline, FloatsBecomeBytesTruncatedAndClamped) {
    const RlaBlock values = floats({0.5f, 1.5f, -0.1f, 0.999f, std::bit_cast<float>(0x7FC00000u), 1.0f});
    DirectImageCalls calls(rlaPlugin(), rlaStateSize, rlaFile(6, 1, 32, false, {{values, values, values}}));
    ASSERT_EQ(calls.load(), rSuccessful);
    ASSERT_EQ(calls.decode(), rSuccessful);
    // The bytes match value × 255 truncated: 0.5 gives 127.5 → 127 and 0.999 gives 254.7 → 254,
    // while 1.5 clamps to 255, -0.1 to 0, and the fifth pattern also gives 0.
    const uint8_t expected[] = {127, 255, 0, 254, 0, 255};
    for (int x = 0; x < 6; ++x) {
        const uint8_t value = expected[x];
        EXPECT_EQ(calls.pixel(x, 0), rgbaWord(value, value, value, untouchedAlpha)) << x;
    }
}

// One damaged file with the decode answer expected; damage runs between load and decode and by
// default does nothing.
struct Inconsistency {
    const char* what;
    std::vector<uint8_t> file;
    int code;
    int redValuesStored;  // of the bottom row, before the fault (all equal to 9)
    std::function<void(DirectImageCalls&)> damage = [](DirectImageCalls&) {};
};

const RlaBlock fullRow{3, 9};  // four pixels of 9

TEST(RlaScanline, InconsistentDataIsReportedAfterTheValuesBeforeIt) {
    const RlaBlock fullFloats = floats({1, 1, 1, 1});
    // A count of 4 repeats 9 five times in a 4-pixel row, so 4 land; 1 gives two 9s before the
    // block ends; 0xFC (-4) asks for four literals with two present. Offset 744 is the first
    // block's length word, after the header and one table entry, and 12 cuts four floats to three;
    // offset 740 is that table entry.
    const Inconsistency cases[] = {
        {"a run past the row's end", rlaFile(4, 1, 8, false, {{{4, 9}, fullRow, fullRow}}), rDataError, 4},
        {"data ending before the row is full", rlaFile(4, 1, 8, false, {{{1, 9}, fullRow, fullRow}}), rDataError, 2},
        {"literals past the block's end", rlaFile(4, 1, 8, false, {{{0xFC, 9, 9}, fullRow, fullRow}}), rDataError,
         2},
        // The loader refuses a block too short for its row: this one is cut after the load.
        {"a float block shorter than the row", rlaFile(4, 1, 32, false, {{fullFloats, fullFloats, fullFloats}}),
         rDataError, 0, [](DirectImageCalls& calls) { putBigEndian16(calls.file, 744, 12); }},
        {"a block longer than the data", rlaFile(4, 1, 8, false, {{fullRow, fullRow, fullRow}}), rDataError, 4,
         [](DirectImageCalls& calls) { calls.reader.dataSize -= 1; }},
        {"a scanline offset past the data", rlaFile(4, 1, 8, false, {{fullRow, fullRow, fullRow}}), rWrongFileSize,
         0, [](DirectImageCalls& calls) { putBigEndian32(calls.file, 740, uint32_t(calls.file.size() + 1)); }},
    };
    for (const Inconsistency& c : cases) {
        SCOPED_TRACE(c.what);
        DirectImageCalls calls(rlaPlugin(), rlaStateSize, c.file);
        ASSERT_EQ(calls.load(), rSuccessful);
        c.damage(calls);
        EXPECT_EQ(calls.decode(), c.code);
        // Pixels not written keep the host's fill, whose red byte is 0xEE.
        for (int x = 0; x < 4; ++x) EXPECT_EQ(red(calls.pixel(x, 0)), x < c.redValuesStored ? 9 : 0xEE) << x;
    }
}

TEST(RlaScanline, AnImageRecordTallerThanTheOffsetTableOrWiderThanTheFileIsAWrongFileSize) {
    DirectImageCalls calls(rlaPlugin(), rlaStateSize, rlaFile(4, 1, 8, false, {{fullRow, fullRow, fullRow}}));
    ASSERT_EQ(calls.load(), rSuccessful);
    // 4 × 100 asks for 100 rows from a one-entry offset table and 5 × 1 for a row wider than the
    // 4-pixel file; both are refused before any pixel is written.
    EXPECT_EQ(calls.decode(4, 100), rWrongFileSize);
    EXPECT_EQ(calls.decode(5, 1), rWrongFileSize);
    EXPECT_TRUE(calls.pixelsUntouched());
}

}  // namespace
