// One channel block of an RLA scanline: a 16-bit length, then run-length coded bytes
// (8- and 16-bit channels) or one big-endian float a pixel (32-bit channels).

#include "rla.h"

#include "byteFields.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace {

// How far a block's data filled the row, and whether it filled it without fault.
struct RowFill {
    int64_t values;
    bool complete;
};

// Run-length bytes: a count c >= 0 and one value used c + 1 times, or a count c < 0 and
// -c values. A 16-bit channel stores its high bytes first: the row takes the first
// width values. A run past the row's end or past the block's end is a fault.
RowFill expandRuns(const uint8_t* in, int64_t size, uint8_t* row, int64_t width) {
    int64_t x = 0;
    int64_t i = 0;
    while (x < width) {
        if (i >= size) return {x, false};
        const int8_t count = int8_t(in[i++]);
        if (count >= 0) {
            if (i >= size) return {x, false};
            const int64_t run = std::min<int64_t>(count + 1, width - x);
            std::memset(row + x, in[i++], size_t(run));
            x += run;
            if (run < count + 1) return {x, false};
        } else {
            const int64_t literal = -int64_t(count);
            const int64_t stored = std::min({literal, width - x, size - i});
            std::memcpy(row + x, in + i, size_t(stored));
            x += stored;
            i += stored;
            if (stored < literal) return {x, false};
        }
    }
    return {x, true};
}

// Floats of 0 or below and NaN give 0, of 1 and above 255, the rest value * 255 truncated.
uint8_t floatToByte(float value) {
    if (!(value > 0.0f)) return 0;
    if (value >= 1.0f) return 255;
    return uint8_t(value * 255.0f);
}

RowFill convertFloats(const uint8_t* in, int64_t size, uint8_t* row, int64_t width) {
    if (size / 4 < width) return {0, false};
    for (int64_t x = 0; x < width; ++x) row[x] = floatToByte(std::bit_cast<float>(bigEndianU32(in + 4 * x)));
    return {width, true};
}

}  // namespace

bool RlaChannelDecoder::decode(_ImageMemReader& reader, int bits, _ImageBuffer& image, int64_t row, int channel) {
    uint16_t length;
    reader.readU16(length, 0);
    if (length > reader.dataSize - reader.position) return false;
    block_.resize(length);
    if (length > 0) reader.readBytes(block_.data(), length);

    const int64_t width = image.width;
    values_.resize(size_t(std::max<int64_t>(width, 0)));
    const RowFill fill = bits == 32 ? convertFloats(block_.data(), length, values_.data(), width)
                                    : expandRuns(block_.data(), length, values_.data(), width);
    for (int64_t x = 0; x < fill.values; ++x) image.setChannel(x, row, values_[size_t(x)], channel);
    return fill.complete;
}
