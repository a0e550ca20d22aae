// Which RLA files this plug-in decodes, judged from the header in the private state.

#include "rla.h"

#include "byteFields.h"
#include "rowCoding.h"

#include <algorithm>
#include <cstring>
#include <span>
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

// Where scanlines' blocks lie: from each one's offset to the end of its last block; false
// when a block passes the data or is too short to code a row. The block lengths of a
// scanline are a chain of reads far apart in the file: the chains of several scanlines are
// followed side by side, so that their reads wait for memory at the same time.
constexpr size_t scanlinesTogether = 16;

bool scanlineBytes(std::span<const uint8_t> data, std::span<std::pair<int64_t, int64_t>> scanlines, int channels,
                   int64_t shortest) {
    for (int channel = 0; channel < channels; ++channel) {
        for (auto& [start, end] : scanlines) {
            if (end > int64_t(data.size()) - 2) return false;
            const int64_t blockSize = bigEndianU16(&data[size_t(end)]);
            if (blockSize < shortest) return false;
            end += 2 + blockSize;
        }
    }
    return std::all_of(scanlines.begin(), scanlines.end(),
                       [&](const auto& scanline) { return scanline.second <= int64_t(data.size()); });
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
    const std::span<const uint8_t> data = reader.bytesFrom(0);
    for (int64_t s = 0; s < height; ++s) {
        uint8_t offset[4];
        if (!reader.readBytesAt(offset, sizeof offset, rlaHeaderSize + 4 * s)) return pixelsBeyondData;
        const int64_t start = bigEndianU32(offset);
        if (start < firstScanline) return pixelsBeyondData;
        scanlines.push_back({start, start});
    }
    for (size_t first = 0; first < scanlines.size(); first += scanlinesTogether) {
        const size_t count = std::min(scanlinesTogether, scanlines.size() - first);
        if (!scanlineBytes(data, std::span(scanlines).subspan(first, count), channels, shortest))
            return pixelsBeyondData;
    }
    if (!std::is_sorted(scanlines.begin(), scanlines.end())) std::sort(scanlines.begin(), scanlines.end());
    for (size_t i = 1; i < scanlines.size(); ++i)
        if (scanlines[i].first < scanlines[i - 1].second) return pixelsBeyondData;
    return loadAccepted;
}
