// Finding the merged image's planes: past the three sections, the compression code, and
// for PackBits the table of row byte counts, which says where each row starts.

#include "psd.h"

#include "byteFields.h"
#include "rowCoding.h"

#include <limits>

namespace {

constexpr int64_t headerSize = sizeof(PsdState);

// The offset of the compression code: after the colour-mode data, the image resources
// and the layer and mask information, each a 32-bit length and that many bytes.
bool skipSections(const _ImageMemReader& reader, int64_t& offset) {
    offset = headerSize;
    for (int section = 0; section < 3; ++section) {
        uint32_t length;
        if (!reader.readU32At(length, offset, 0)) return false;
        offset += 4 + int64_t(length);
    }
    return offset <= reader.dataSize;
}

LoadVerdict locateRawRows(const _ImageMemReader& reader, int64_t pixels, PsdLayout& layout) {
    const int64_t rows = layout.planes * layout.height;
    if (!dataHoldsRows(reader, pixels, rows, layout.rowSize())) return pixelsBeyondData;
    layout.rowStarts.resize(size_t(rows + 1));
    for (int64_t row = 0; row <= rows; ++row) layout.rowStarts[size_t(row)] = pixels + row * layout.rowSize();
    return loadAccepted;
}

// Rows start one after the other behind the table, which counts the rows of every
// channel of the file; only the first planes' rows are needed, and each of them must hold
// at least the shortest coding of a row of the width.
LoadVerdict locatePackBitsRows(const _ImageMemReader& reader, int64_t table, int channels, PsdLayout& layout) {
    const int64_t tableSize = 2 * int64_t(channels) * layout.height;
    if (tableSize > reader.dataSize - table) return pixelsBeyondData;
    const int64_t rows = layout.planes * layout.height;
    std::vector<uint8_t> counts(size_t(2 * rows));
    reader.readBytesAt(counts.data(), int64_t(counts.size()), table);

    // PackBits codes at most 128 bytes a run, in 2 bytes.
    const int64_t shortestRow = leastRunCodedBytes(layout.rowSize(), 128, 2);
    layout.rowStarts.resize(size_t(rows + 1));
    int64_t start = table + tableSize;
    for (int64_t row = 0; row < rows; ++row) {
        const uint16_t count = bigEndianU16(&counts[size_t(2 * row)]);
        if (count < shortestRow) return pixelsBeyondData;
        layout.rowStarts[size_t(row)] = start;
        start += count;
    }
    layout.rowStarts[size_t(rows)] = start;
    if (start > reader.dataSize) return pixelsBeyondData;
    return loadAccepted;
}

}  // namespace

LoadVerdict locatePsdPlanes(const PsdState& state, const _ImageMemReader& reader, PsdLayout& layout) {
    constexpr uint32_t largestSide = std::numeric_limits<int32_t>::max();
    if (state.width == 0 || state.height == 0 || state.width > largestSide || state.height > largestSide)
        return unsupportedImageSize;
    layout.width = state.width;
    layout.height = state.height;
    layout.bytesPerSample = state.depth / 8;
    layout.planes = state.channels > 3 ? 4 : 3;

    int64_t offset;
    uint16_t compression;
    if (!skipSections(reader, offset) || !reader.readU16At(compression, offset, 0)) return fileTooShort;
    if (compression != psdRaw && compression != psdPackBits) return {rUnsupportedFormat, "Unsupported compression!"};
    layout.compression = compression;
    const int64_t data = offset + 2;
    return compression == psdRaw ? locateRawRows(reader, data, layout)
                                 : locatePackBitsRows(reader, data, state.channels, layout);
}
