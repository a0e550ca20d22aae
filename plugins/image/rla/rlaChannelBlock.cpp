// One channel block of an RLA scanline: a 16-bit length, then run-length coded bytes
// (8- and 16-bit channels) or one big-endian float a pixel (32-bit channels).

#include "rla.h"

#include "byteFields.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace {

// Run-length bytes: a count c >= 0 and one value used c + 1 times, or a count c < 0 and
// -c values. A 16-bit channel stores its high bytes first: the row takes the first
// width values. A run past the row's end or past the block's end is a fault.
RlaRowFill expandRuns(const uint8_t* in, int64_t size, uint8_t* row, int64_t width) {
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

RlaRowFill convertFloats(const uint8_t* in, int64_t size, uint8_t* row, int64_t width) {
    if (size / 4 < width) return {0, false};
    for (int64_t x = 0; x < width; ++x) row[x] = floatToByte(std::bit_cast<float>(bigEndianU32(in + 4 * x)));
    return {width, true};
}

}  // namespace

RlaRowFill RlaChannelDecoder::decode(_ImageMemReader& reader, int bits, uint8_t* values, int64_t width) {
    uint16_t length;
    reader.readU16(length, 0);
    if (length > reader.dataSize - reader.position) return {0, false};
    block_.resize(length);
    if (length > 0) reader.readBytes(block_.data(), length);
    return bits == 32 ? convertFloats(block_.data(), length, values, width)
                      : expandRuns(block_.data(), length, values, width);
}
