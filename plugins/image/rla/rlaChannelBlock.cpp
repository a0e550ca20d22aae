// The channel blocks of an RLA scanline: each a 16-bit length, then run-length coded bytes
// (8- and 16-bit channels) or one big-endian float a pixel (32-bit channels).

#include "rla.h"

#include "byteFields.h"
#include "runStreams.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <span>

namespace {

// How far one block filled its row, and whether it filled it without fault.
struct RowFill {
    int64_t values;
    bool complete;
};

// A count c >= 0 and one value used c + 1 times, or a count c < 0 and -c values. Groups
// are short in rendered pictures: grain breaks runs early, and a run of two ends a literal
// group.
struct RlaCoding {
    static constexpr int64_t firstValues = 32;

    static RunGroup group(uint8_t count) {
        const int64_t c = int8_t(count);
        const int64_t literal = c >> 63;  // all ones for c < 0
        return {(c ^ literal) + 1, literal + 1};  // c + 1 or -c
    }

    // Where the group ends, worked out rather than looked up: the count and one value (2),
    // or the count and -c values.
    static int64_t codedBytes(uint8_t count) {
        const int64_t c = int8_t(count);
        return 2 + (~c & (c >> 63));
    }
};

// The careful expansion, for the end of a row or of a block: a run past the row's end or
// past the block's end is a fault.
RowFill expandRuns(std::span<const uint8_t> in, uint8_t* row, int64_t width) {
    const int64_t size = int64_t(in.size());
    int64_t x = 0;
    int64_t i = 0;
    while (x < width) {
        if (i >= size) return {x, false};
        const int8_t count = int8_t(in[size_t(i++)]);
        if (count >= 0) {
            if (i >= size) return {x, false};
            const int64_t run = std::min<int64_t>(count + 1, width - x);
            std::memset(row + x, in[size_t(i++)], size_t(run));
            x += run;
            if (run < count + 1) return {x, false};
        } else {
            const int64_t literal = -int64_t(count);
            const int64_t stored = std::min({literal, width - x, size - i});
            std::memcpy(row + x, in.data() + i, size_t(stored));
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

RowFill convertFloats(std::span<const uint8_t> in, uint8_t* row, int64_t width) {
    if (int64_t(in.size()) / 4 < width) return {0, false};
    for (int64_t x = 0; x < width; ++x) row[x] = floatToByte(std::bit_cast<float>(bigEndianU32(&in[size_t(4 * x)])));
    return {width, true};
}

// The run-length rows of the blocks, expanded side by side; for 16-bit channels the first
// width values of a stream are their high bytes.
void expandBlocks(std::span<const std::span<const uint8_t>> blocks, uint8_t* values, int64_t width, RowFill* fills) {
    RunStream streams[4];
    for (size_t c = 0; c < blocks.size(); ++c) streams[c] = {blocks[c], values + int64_t(c) * width, width};
    expandSideBySide<RlaCoding>(std::span(streams, blocks.size()));
    for (size_t c = 0; c < blocks.size(); ++c) {
        const int64_t done = streams[c].row - (values + int64_t(c) * width);
        const RowFill rest = expandRuns(streams[c].codedLeft(), streams[c].row, width - done);
        fills[c] = {done + rest.values, rest.complete};
    }
}

}  // namespace

RlaScanlineFill decodeRlaScanline(_ImageMemReader& reader, int bits, int channels, uint8_t* values, int64_t width) {
    // The blocks lie one after the other; a block that passes the data ends the list.
    std::span<const uint8_t> blocks[4];
    int found = 0;
    for (; found < channels; ++found) {
        uint16_t length;
        reader.readU16(length, 0);
        if (length > reader.dataSize - reader.position) break;
        blocks[found] = reader.bytesFrom(reader.position).first(length);
        reader.seek(reader.position + length);
    }

    RowFill fills[4];
    if (bits == 32) {
        for (int c = 0; c < found; ++c) fills[c] = convertFloats(blocks[c], values + c * width, width);
    } else {
        expandBlocks(std::span(blocks, size_t(found)), values, width, fills);
    }
    for (int c = 0; c < found; ++c)
        if (!fills[c].complete) return {c, fills[c].values};
    return {found, 0};
}
