// Which RLA files this plug-in decodes, judged from the header in the private state.

#include "rla.h"

#include "byteFields.h"
#include "rowCoding.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

namespace {

bool supportedBits(uint16_t bits) {
    return bits == 8 || bits == 16 || bits == 32;
}

std::string_view channelNames(const RlaState& state) {
    return {state.channelText, strnlen(state.channelText, sizeof state.channelText)};
}

// The fewest bytes a channel block codes a row of width values in: runs of 128 values in
// 2 bytes (16-bit channels need only their high bytes), or one float a value.
int64_t shortestBlock(int bits, int64_t width) {
    return bits == 32 ? 4 * width : leastRunCodedBytes(width, 128, 2);
}

// Where a scanline's blocks lie: from its offset to the end of its last decoded block.
// None when a block passes the data or is too short to code a row.
std::optional<std::pair<int64_t, int64_t>> scanlineBytes(const _ImageMemReader& reader, int64_t offset, int channels,
                                                         int64_t shortest) {
    int64_t end = offset;
    for (int channel = 0; channel < channels; ++channel) {
        uint8_t length[2];
        if (!reader.readBytesAt(length, sizeof length, end)) return std::nullopt;
        const int64_t blockSize = bigEndianU16(length);
        if (blockSize < shortest) return std::nullopt;
        end += sizeof length + blockSize;
    }
    if (end > reader.dataSize) return std::nullopt;
    return std::pair{offset, end};
}

}  // namespace

// The window's corners are signed: writers place a data window with an origin below the
// bottom edge of the display window at negative coordinates.
int64_t rlaWidth(const RlaState& state) {
    return int64_t(int16_t(state.activeRight)) - int16_t(state.activeLeft) + 1;
}

int64_t rlaHeight(const RlaState& state) {
    return int64_t(int16_t(state.activeTop)) - int16_t(state.activeBottom) + 1;
}

// Longer names than "rgb" (such as "rgba") leave the matte block unread.
bool rlaHasMatte(const RlaState& state) {
    return state.matteChannels == 1 && channelNames(state) == "rgb";
}

bool rlaOffsetTableFits(int64_t scanlines, const _ImageMemReader& reader) {
    return scanlines <= (reader.dataSize - rlaHeaderSize) / 4;
}

LoadVerdict identifyRla(const RlaState& state) {
    if (state.revision != 0xFFFE && state.revision != 0xFFFD) return {rUnsupportedFormat, "Wrong Revision!"};
    return loadAccepted;
}

LoadVerdict acceptRla(const RlaState& state, const _ImageMemReader& reader) {
    if (!channelNames(state).starts_with("rgb")) return {rUnsupportedFormat, "Unsupported channels!"};
    if (state.colourChannels != 3) return {rUnsupportedFormat, "Unsupported number of channels!"};
    if (state.storageType != 0) return {rUnsupportedFormat, "Unsupported storageType!"};
    if (!supportedBits(state.colourBits)) return {rUnsupportedFormat, "Unsupported BitsPerChannel!"};
    if (state.auxType != 0) return {rUnsupportedFormat, "Unsupported auxType!"};
    if (rlaHasMatte(state)) {
        if (!supportedBits(state.matteBits)) return {rUnsupportedFormat, "Unsupported Alpha BitsPerChannel!"};
        if (state.matteBits != state.colourBits)
            return {rUnsupportedFormat, "Alpha BitsPerChannel<>RGB BitsPerChannel!"};
    }
    if (rlaWidth(state) <= 0 || rlaHeight(state) <= 0) return unsupportedImageSize;
    if (!rlaOffsetTableFits(rlaHeight(state), reader)) return {rWrongFileSize, "Scanline table exceeds the file!"};
    return loadAccepted;
}

// Each scanline's blocks must lie behind the offset table, inside the data, apart from
// every other scanline's, and each block must be long enough to code its row: otherwise a
// few bytes could declare a large image by pointing every row at the same bytes.
LoadVerdict acceptRlaScanlines(const RlaState& state, const _ImageMemReader& reader) {
    const int64_t height = rlaHeight(state);
    const int channels = rlaHasMatte(state) ? 4 : 3;
    const int64_t shortest = shortestBlock(state.colourBits, rlaWidth(state));
    const int64_t firstScanline = rlaHeaderSize + 4 * height;
    std::vector<std::pair<int64_t, int64_t>> scanlines;  // each one's first and last byte + 1
    scanlines.reserve(size_t(height));
    for (int64_t s = 0; s < height; ++s) {
        uint8_t offset[4];
        if (!reader.readBytesAt(offset, sizeof offset, rlaHeaderSize + 4 * s)) return pixelsBeyondData;
        const int64_t start = bigEndianU32(offset);
        if (start < firstScanline) return pixelsBeyondData;
        const auto bytes = scanlineBytes(reader, start, channels, shortest);
        if (!bytes) return pixelsBeyondData;
        scanlines.push_back(*bytes);
    }
    std::sort(scanlines.begin(), scanlines.end());
    for (size_t i = 1; i < scanlines.size(); ++i)
        if (scanlines[i].first < scanlines[i - 1].second) return pixelsBeyondData;
    return loadAccepted;
}
