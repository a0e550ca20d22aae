// imgDecode8 of the DPX and Cineon plug-in: every component reduced to its top 8 bits.

#include "dpx.h"

#include "byteFields.h"
#include "pluginReturn.h"

#include <vector>

namespace {

template <bool bigEndian>
uint32_t storedWord(const uint8_t* bytes) {
    return bigEndian ? bigEndianU32(bytes) : littleEndianU32(bytes);
}

// 10 bits: each word holds three components in bits 31-22, 21-12 and 11-2, and the next
// row starts with a new word.
template <bool bigEndian>
void tenBitRow(const uint8_t* row, const DpxRowLayout& layout, uint32_t* words) {
    if (layout.channels == 3) {
        for (int64_t x = 0; x < layout.width; ++x, row += 4) {
            const uint32_t word = storedWord<bigEndian>(row);
            words[x] = rgbaWord(uint8_t(word >> 24), uint8_t(word >> 14), uint8_t(word >> 4), 255);
        }
        return;
    }
    // Four components a pixel run on across words.
    const auto component = [row](int64_t index) {
        return uint8_t(storedWord<bigEndian>(row + index / 3 * 4) >> (24 - 10 * (index % 3)));
    };
    for (int64_t x = 0; x < layout.width; ++x)
        words[x] = rgbaWord(component(4 * x), component(4 * x + 1), component(4 * x + 2), component(4 * x + 3));
}

// 12 and 16 bits: one component to a 16-bit unit (12 bits sit in its top), of which the
// high byte is kept.
template <bool bigEndian>
void sixteenBitRow(const uint8_t* row, const DpxRowLayout& layout, uint32_t* words) {
    const uint8_t* high = row + (bigEndian ? 0 : 1);
    for (int64_t x = 0; x < layout.width; ++x, high += 2 * layout.channels) {
        const uint8_t alpha = layout.channels == 4 ? high[6] : 255;
        words[x] = rgbaWord(high[0], high[2], high[4], alpha);
    }
}

template <bool bigEndian>
void decodeRows(const uint8_t* data, const DpxRowLayout& layout, int64_t rows, bool bottomUp, _ImageBuffer& image) {
    const auto rowWords = layout.bitsPerChannel == 10 ? tenBitRow<bigEndian> : sixteenBitRow<bigEndian>;
    std::vector<uint32_t> words(size_t(layout.width));
    for (int64_t i = 0; i < rows; ++i, data += layout.bytes()) {
        rowWords(data, layout, words.data());
        image.setRow(bottomUp ? rows - 1 - i : i, words.data(), layout.width);
    }
}

}  // namespace

int decodeDpx8(_ImageMemReader& reader, _ImageBuffer& image, const void* stateBlock) {
    const auto& state = *static_cast<const DpxState*>(stateBlock);
    if (state.loadResult != rSuccessful) return state.loadResult == rWrongFileSize ? rWrongFileSize : rUnsupportedFormat;

    // The host's image record gives the size and whether alpha is decoded.
    const DpxRowLayout layout{state.bitsPerChannel, image.hasAlpha ? 4 : 3, image.width};
    const int64_t rows = image.height;
    if (!layout.supported()) return rUnsupportedFormat;
    if (!layout.fits(rows, reader.position, reader)) return rWrongFileSize;

    // The rows start at the position the host moved the reader to, and the position stays
    // there, ready for another decode. The byte order is the one the loader set.
    const uint8_t* data = reader.bytesFrom(reader.position).data();
    if (reader.byteOrder != 0) decodeRows<true>(data, layout, rows, state.bottomUp, image);
    else decodeRows<false>(data, layout, rows, state.bottomUp, image);
    return rSuccessful;
}
