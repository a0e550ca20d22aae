// imgDecode8 of the bitmap plug-in: rows of blue, green, red (and alpha) bytes,
// bottom-up unless the height is negative.

#include "bmp.h"

#include "pluginReturn.h"

#include <bit>
#include <cstring>
#include <vector>

namespace {

// A stored pixel's four bytes, blue, green, red and a fourth, reversed: the fourth, red,
// green and blue.
uint32_t reversed(uint32_t stored) {
    return __builtin_bswap32(stored);
}

// 24 bits: alpha 0. Each pixel is read as four bytes at once, but the row's last one (its
// fourth byte may lie past the data) as its three.
void wordsOf24(const uint8_t* stored, uint32_t* words, int64_t width) {
    int64_t x = 0;
    for (; x + 1 < width; ++x) {
        uint32_t pixel;
        std::memcpy(&pixel, stored + 3 * x, sizeof pixel);
        words[x] = reversed(pixel) >> 8;  // red, green, blue, alpha 0
    }
    const uint8_t* last = stored + 3 * x;
    words[x] = rgbaWord(last[2], last[1], last[0], 0);
}

// 32 bits: the stored alpha.
void wordsOf32(const uint8_t* stored, uint32_t* words, int64_t width) {
    for (int64_t x = 0; x < width; ++x) {
        uint32_t pixel;
        std::memcpy(&pixel, stored + 4 * x, sizeof pixel);
        words[x] = std::rotr(reversed(pixel), 8);  // red, green, blue, alpha
    }
}

}  // namespace

int decodeBmp8(_ImageMemReader& reader, _ImageBuffer& image, const void* state) {
    // The state lives in the host's memory: check it again as the loader did.
    const BmpFields fields = BmpFields::parse(*static_cast<const BmpState*>(state));
    BmpLayout layout;
    if (const BmpVerdict verdict = identifyBmp(fields); !verdict.accepted()) return verdict.code;
    if (const BmpVerdict verdict = acceptBmp(fields, reader, layout); !verdict.accepted()) return verdict.code;

    // The layout holds every stored row in the data.
    const uint8_t* stored = reader.bytesFrom(layout.pixelOffset).data();
    const auto wordsOf = layout.bytesPerPixel == 4 ? wordsOf32 : wordsOf24;
    std::vector<uint32_t> words(size_t(layout.width));
    for (int64_t i = 0; i < layout.rows; ++i, stored += layout.rowStride) {
        wordsOf(stored, words.data(), layout.width);
        image.setRow(layout.topDown ? i : layout.rows - 1 - i, words.data(), layout.width);
    }
    return rSuccessful;
}
