// imgDecode8 of the DPX and Cineon plug-in: every component reduced to its top 8 bits.

#include "dpx.h"

#include "byteFields.h"
#include "pluginReturn.h"

#include <vector>

namespace {

// The 8-bit values of a stored row's components, in file order.
void tenBitComponents(const uint8_t* row, int64_t count, bool bigEndian, uint8_t* values) {
    // Each word holds three components in bits 31-22, 21-12 and 11-2.
    for (int64_t i = 0; i < count; i += 3, row += 4) {
        const uint32_t word = bigEndian ? bigEndianU32(row) : littleEndianU32(row);
        values[i] = uint8_t(word >> 24);
        if (i + 1 < count) values[i + 1] = uint8_t(word >> 14);
        if (i + 2 < count) values[i + 2] = uint8_t(word >> 4);
    }
}

// 12 bits sit in the top of their 16-bit unit, so both depths keep the unit's high byte.
void sixteenBitComponents(const uint8_t* row, int64_t count, bool bigEndian, uint8_t* values) {
    const int highByte = bigEndian ? 0 : 1;
    for (int64_t i = 0; i < count; ++i) values[i] = row[2 * i + highByte];
}

}  // namespace

int decodeDpx8(_ImageMemReader& reader, _ImageBuffer& image, const void* stateBlock) {
    const auto& state = *static_cast<const DpxState*>(stateBlock);
    if (state.loadResult != rSuccessful) return state.loadResult == rWrongFileSize ? rWrongFileSize : rUnsupportedFormat;

    // The host's image record gives the size and whether alpha is decoded.
    const DpxRowLayout layout{state.bitsPerChannel, image.hasAlpha ? 4 : 3, image.width};
    const int64_t rows = image.height;
    if (!layout.supported()) return rUnsupportedFormat;
    if (!layout.fits(rows, reader.position, reader.dataSize)) return rWrongFileSize;

    // The rows start at the position the host moved the reader to, and the position stays
    // there, ready for another decode.
    const bool bigEndian = reader.byteOrder != 0;
    const uint8_t* row = reader.bytesFrom(reader.position).data();
    std::vector<uint8_t> values(size_t(layout.components()));
    for (int64_t i = 0; i < rows; ++i, row += layout.bytes()) {
        if (layout.bitsPerChannel == 10) tenBitComponents(row, layout.components(), bigEndian, values.data());
        else sixteenBitComponents(row, layout.components(), bigEndian, values.data());

        const int64_t y = state.bottomUp ? rows - 1 - i : i;
        const uint8_t* pixel = values.data();
        for (int64_t x = 0; x < layout.width; ++x, pixel += layout.channels) {
            const uint8_t alpha = layout.channels == 4 ? pixel[3] : 255;
            image.setPixel(x, y, rgbaWord(pixel[0], pixel[1], pixel[2], alpha));
        }
    }
    return rSuccessful;
}
