/*
 * Checks how `_ImageBuffer`'s setters place pixels: one word per pixel at index y * width + x,
 * with channel bytes in red, green, blue, alpha memory order. Writes outside the width, the height
 * or the buffer's pixelCount are dropped. Each row setter, and `fillRow`, is checked against a
 * loop of the matching one-pixel setter on a twin buffer. Float setters are checked on a float
 * array at four floats a pixel. Most cases build a `SmallImage`, whose marker-filled words show
 * afterwards which ones a setter touched.
 */
#include "imageRecords.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

namespace {

// Marks words no setter has written; a setter that stored this exact value would be counted as
// untouched.
constexpr uint32_t untouched = 0xEEEEEEEE;

// A 3 x 2 image whose buffer holds pixelCount words.
struct SmallImage {
    // Eight words, two more than the 3 x 2 image, so a write past the sixth pixel lands on a
    // marker and shows in `stored()` or in a comparison.
    std::vector<uint32_t> words;
    _ImageBuffer buffer{};

    // pixelCount may be set below 6 to model a buffer shorter than the image; the words vector
    // still has eight entries.
    explicit SmallImage(uint32_t pixelCount) : words(8, untouched) {
        buffer.width = 3;
        buffer.height = 2;
        buffer.pixelCount = pixelCount;
        buffer.pixels = words.data();
    }

    // Counts the words that no longer hold the marker, which is the number of words written.
    int stored() const {
        int count = 0;
        for (const uint32_t word : words) count += word != untouched;
        return count;
    }
};

// The word is copied into bytes with `memcpy`, so the check is of its layout in memory, not of its
// numeric value.
TEST(PixelSetters, PixelWordsHoldRedGreenBlueAlphaInMemoryOrder) {
    const uint32_t word = rgbaWord(0x30, 0x20, 0x10, 0x40);
    uint8_t bytes[4];
    std::memcpy(bytes, &word, 4);
    EXPECT_EQ(bytes[0], 0x30);
    EXPECT_EQ(bytes[1], 0x20);
    EXPECT_EQ(bytes[2], 0x10);
    EXPECT_EQ(bytes[3], 0x40);
}

TEST(PixelSetters, SetPixelStoresInsideTheImageAndDropsTheRest) {
    SmallImage image(6);
    image.buffer.setPixel(0, 0, 1);
    // (2, 1) is index 1 * 3 + 2 = 5, the last pixel of the image.
    image.buffer.setPixel(2, 1, 2);
    EXPECT_EQ(image.words[0], 1u);
    EXPECT_EQ(image.words[5], 2u);

    // Each coordinate pair is out of range on one axis, including the int64 extremes; none may
    // store.
    const std::pair<int64_t, int64_t> outside[] = {{3, 0}, {-1, 0}, {0, -1}, {0, 2}, {INT64_MAX, 0}, {0, INT64_MIN}};
    for (const auto& [x, y] : outside) image.buffer.setPixel(x, y, 7);
    EXPECT_EQ(image.stored(), 2);
}

TEST(PixelSetters, ABufferSmallerThanTheImageTakesOnlyWhatFits) {
    // With pixelCount 5, pixel (2, 1) at index 5 lies past the buffer, so the next five writes
    // aimed there, or at flat index -1, must all be dropped.
    SmallImage image(5);
    image.buffer.setPixel(2, 1, 9);  // index 5
    image.buffer.setPixelAt(5, 9);
    image.buffer.setPixelAt(-1, 9);
    image.buffer.setChannel(2, 1, 9, 0);
    const float rgba[4] = {1, 2, 3, 4};
    image.buffer.setFloatPixel(2, 1, rgba);
    EXPECT_EQ(image.stored(), 0);
    // Index 4 is the last word that fits a five-word buffer.
    image.buffer.setPixelAt(4, 9);
    EXPECT_EQ(image.words[4], 9u);
}

TEST(PixelSetters, RowsStoreWhatSetPixelWouldStore) {
    const uint32_t row[4] = {1, 2, 3, 4};
    SmallImage image(5);
    // Row 0 takes only the width's three words, giving 1, 2, 3 at indexes 0 to 2. Row 1 starts at
    // index 3, and with five words it keeps just 1, 2.
    image.buffer.setRow(0, row, 4);  // one word more than the width
    image.buffer.setRow(1, row, 4);  // the buffer ends after the row's second pixel
    image.buffer.setRow(2, row, 4);
    image.buffer.setRow(-1, row, 4);
    image.buffer.setRow(0, row, -1);
    EXPECT_EQ(image.words, (std::vector<uint32_t>{1, 2, 3, 1, 2, untouched, untouched, untouched}));

    SmallImage shorter(6);
    // A count of 2, below the width, writes only indexes 3 and 4 of row 1 and leaves its third
    // pixel alone.
    shorter.buffer.setRow(1, row, 2);
    EXPECT_EQ(shorter.words, (std::vector<uint32_t>{untouched, untouched, untouched, 1, 2, untouched, untouched,
                                                    untouched}));
}

TEST(PixelSetters, SetChannelWritesOneByteOfThePixel) {
    SmallImage image(6);
    // Pixel (1, 1) is word 4; writing channels 0 to 3 in turn must build the same word as
    // `rgbaWord`, so channel 0 is red.
    for (int channel = 0; channel < 4; ++channel) image.buffer.setChannel(1, 1, uint8_t(0x10 + channel), channel);
    EXPECT_EQ(image.words[4], rgbaWord(0x10, 0x11, 0x12, 0x13));
    // Channels 4 and -1 are out of range, so the count stays at the one word written above.
    image.buffer.setChannel(0, 0, 0x55, 4);
    image.buffer.setChannel(0, 0, 0x55, -1);
    EXPECT_EQ(image.stored(), 1);
}

TEST(PixelSetters, FloatPixelsAndRowsTakeSixteenBytesAPixel) {
    std::array<float, 4 * 6> floats{};
    _ImageBuffer buffer{};
    buffer.width = 3;
    buffer.height = 2;
    buffer.pixelCount = 6;
    buffer.pixels = floats.data();
    const float rgba[4] = {0.5f, 1.5f, 2.5f, 3.5f};
    // Pixel (1, 1) is pixel index 4, which covers floats 16 to 19.
    buffer.setFloatPixel(1, 1, rgba);
    EXPECT_EQ(floats[16], 0.5f);
    EXPECT_EQ(floats[19], 3.5f);
    // x = 3 is past the width, so pixel 5's first float, index 20, stays zero.
    buffer.setFloatPixel(3, 1, rgba);
    EXPECT_EQ(floats[20], 0.0f);

    const float row[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    // Two pixels of four floats fill floats 0 to 7, and the third pixel, from index 8, is left at
    // zero.
    buffer.setFloatRow(0, row, 2);
    EXPECT_EQ(floats[0], 1);
    EXPECT_EQ(floats[7], 8);
    EXPECT_EQ(floats[8], 0);
}

}  // namespace

// The row setters, and fillRow, store exactly what the one-pixel setters store, pixel by pixel.
TEST(PixelSetters, RowSettersStoreWhatThePixelSettersStore) {
    // x and count can run the row off either edge, and pixelCount can cut the buffer short of the
    // 3 x 2 image.
    struct Row {
        int64_t x, y, count;
        uint32_t pixelCount;
    };
    // The cases cover rows inside the image, rows starting left of it, rows running past the right
    // edge, buffers of five and three words, rows above and below the image, and counts of zero
    // and -1.
    const Row rows[] = {{0, 0, 3, 6},  {1, 1, 2, 6},  {-2, 1, 4, 6}, {2, 0, 5, 6},  {0, 1, 3, 5},  {0, 2, 3, 6},
                        {0, -1, 3, 6}, {3, 0, 1, 6},  {-3, 0, 3, 6}, {0, 0, 0, 6},  {1, 0, -1, 6}, {0, 1, 3, 3}};
    // Five distinct words, so a pixel stored at the wrong index shows up as a mismatch.
    const uint32_t words[] = {0x01020304, 0x05060708, 0x090A0B0C, 0x0D0E0F10, 0x11121314};
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.x << "," << row.y << " count " << row.count << " of " << row.pixelCount);
        SmallImage bulk(row.pixelCount), single(row.pixelCount);
        bulk.buffer.setPixelRow(row.x, row.y, words, row.count);
        for (int64_t i = 0; i < row.count; ++i) single.buffer.setPixel(row.x + i, row.y, words[i]);
        EXPECT_EQ(bulk.words, single.words);

        // fillRow hands over the pixels inside and where the caller's first of them lies.
        SmallImage filled(row.pixelCount);
        // The callback's `out` covers only the pixels inside the image. `skipped` is how many of
        // the caller's pixels lie before x = 0 (for x = -2 that is 2), and `n` is how many lie
        // inside, at 4 bytes each.
        filled.buffer.fillRow(row.x, row.y, row.count, [&](PixelStores& out, int64_t skipped, int64_t n) {
            out.storeBytes(0, words + skipped, 4 * n);
        });
        EXPECT_EQ(filled.words, single.words);

        SmallImage bulkChannel(row.pixelCount), singleChannel(row.pixelCount);
        // The byte view of the same words gives 20 distinct single-byte values, one read per
        // pixel.
        const auto* values = reinterpret_cast<const uint8_t*>(words);
        bulkChannel.buffer.setChannelRow(row.x, row.y, values, row.count, 2);
        for (int64_t i = 0; i < row.count; ++i) singleChannel.buffer.setChannel(row.x + i, row.y, values[i], 2);
        EXPECT_EQ(bulkChannel.words, singleChannel.words);

        for (const bool withAlpha : {false, true}) {
            SmallImage bulkRgb(row.pixelCount), singleRgb(row.pixelCount);
            // The planes sit 5 bytes apart in that view; with no alpha plane, only channels 0 to 2
            // are written, as the per-pixel loop below does.
            bulkRgb.buffer.setRgbRow(row.x, row.y, values, values + 5, values + 10, withAlpha ? values + 15 : nullptr,
                                     row.count);
            for (int64_t i = 0; i < row.count; ++i)
                for (int channel = 0; channel < (withAlpha ? 4 : 3); ++channel)
                    singleRgb.buffer.setChannel(row.x + i, row.y, values[5 * channel + i], channel);
            EXPECT_EQ(bulkRgb.words, singleRgb.words) << "alpha " << withAlpha;
        }
    }
    SmallImage image(6);
    // Channel 4 is out of range, so the whole row is dropped.
    image.buffer.setChannelRow(0, 0, reinterpret_cast<const uint8_t*>(words), 3, 4);
    EXPECT_EQ(image.stored(), 0);
}

// Wide rows of four channels: the sixteen-at-a-time interleave, block after block, into
// buffers at every word from 16-byte alignment, small and too large for the caches,
// stores what the one-channel setter stores pixel by pixel, and nothing outside the row.
TEST(PixelSetters, WideRgbaRowsStoreWhatTheChannelSetterStores) {
    // The width exceeds `stagedPixels`, so one row spans more than one staged block.
    constexpr int32_t width = int32_t(stagedPixels) + 1031;
    // Each plane holds width + 16 bytes, enough for the longest row below (width + 10 pixels).
    std::vector<uint8_t> channels(4 * (width + 16));
    // Gives every channel and pixel a varied byte, so a value moved to the wrong place shows.
    for (size_t i = 0; i < channels.size(); ++i) channels[i] = uint8_t(i * 37 + i / 7);
    const uint8_t* const planes[4] = {&channels[0], &channels[width + 16], &channels[2 * (width + 16)],
                                      &channels[3 * (width + 16)]};
    struct Row {
        int64_t x, count;
    };
    // Cases: a full row, two short rows, a row from x = -3 that passes both edges, and a row
    // ending 20 pixels past the right edge.
    const Row rows[] = {{0, width}, {0, 17}, {5, 33}, {-3, width + 10}, {width - 20, 40}};
    // The second height makes the image, at 4 bytes a pixel, larger than `streamedImageBytes`.
    for (const int32_t height : {3, int32_t(streamedImageBytes / 4 / width + 1)}) {
        // Four spare words, so the buffer can start up to 3 words into the vector.
        const size_t words = size_t(width) * size_t(height) + 4;
        std::vector<uint32_t> bulkWords(words, untouched), singleWords(words, untouched);
        for (const size_t shift : {0, 1, 2, 3}) {  // the buffer's start, in words, from 16-byte alignment
            _ImageBuffer bulk{}, single{};
            for (_ImageBuffer* image : {&bulk, &single}) {
                image->width = width;
                image->height = height;
                image->pixelCount = uint32_t(width) * uint32_t(height);
            }
            bulk.pixels = bulkWords.data() + shift;
            single.pixels = singleWords.data() + shift;
            for (const Row& row : rows) {
                SCOPED_TRACE(testing::Message() << "height " << height << ", shift " << shift << ", x " << row.x
                                                << " count " << row.count);
                bulk.setRgbRow(row.x, 1, planes[0], planes[1], planes[2], planes[3], row.count);
                for (int64_t i = 0; i < row.count; ++i)
                    for (int channel = 0; channel < 4; ++channel) single.setChannel(row.x + i, 1, planes[channel][i], channel);
                // Takes rows 0 to 2 of the image, so a write that leaves row 1 shows in the
                // comparison.
                const auto rowsAround = [&](const std::vector<uint32_t>& all) {
                    const auto first = all.begin() + std::ptrdiff_t(shift);
                    return std::vector<uint32_t>(first, first + 3 * width);
                };
                EXPECT_EQ(rowsAround(bulkWords), rowsAround(singleWords));
                // The first in-image pixel of row 1 must be written, so the equality above is not
                // two untouched buffers agreeing.
                EXPECT_NE(rowsAround(bulkWords)[width + std::max<int64_t>(row.x, 0)], untouched);
                // Resets the three rows plus the largest shift before the next case.
                std::fill(bulkWords.begin(), bulkWords.begin() + 3 * width + 4, untouched);
                std::fill(singleWords.begin(), singleWords.begin() + 3 * width + 4, untouched);
            }
        }
    }
}
