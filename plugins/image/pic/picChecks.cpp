// Which PIC files this plug-in decodes: one or two packets and rows the data can hold.

#include "pic.h"

#include "rowCoding.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace {

// The fewest bytes a row of a packet can take: raw rows one byte a channel and pixel,
// pure runs up to 255 pixels a count byte, mixed runs up to 128 pixels a count byte or
// one long run with a 16-bit count for the whole row. A packet that carries no channel,
// or whose coding this plug-in does not know, reads no pixel data: 0.
int64_t shortestRow(const PicPacket& packet, int64_t width) {
    const int64_t pixelSize = std::popcount(uint8_t(packet.mask & (picRed | picGreen | picBlue | picAlpha)));
    if (pixelSize == 0) return 0;
    switch (packet.coding()) {
    case picRaw: return width * pixelSize;
    case picPureRuns: return leastRunCodedBytes(width, 255, 1 + pixelSize);
    case picMixedRuns: return std::min(leastRunCodedBytes(width, 128, 1 + pixelSize), 3 + pixelSize);
    default: return 0;
    }
}

}  // namespace

LoadVerdict identifyPic(const PicState& state) {
    static constexpr uint8_t magic[4] = {0x53, 0x80, 0xF6, 0x34};
    if (std::memcmp(state.magic, magic, 4) != 0) return {rUnsupportedFormat, "Wrong Magic Number!"};
    if (std::memcmp(state.imageKind, "PICT", 4) != 0) return {rUnsupportedFormat, "Wrong PICT Number!"};
    return loadAccepted;
}

LoadVerdict acceptPic(const PicState& state, const PicPackets& packets, const _ImageMemReader& reader) {
    if (!packets.usable()) return {rUnsupportedFormat, "Wrong channel Number!"};
    if (state.width == 0 || state.height == 0) return unsupportedImageSize;
    int64_t rowSize = 0;
    for (int i = 0; i < packets.count; ++i) rowSize += shortestRow(packets.first[i], state.width);
    // Rows of no bytes would let a few bytes declare any size.
    if (rowSize == 0) return {rUnsupportedFormat, "No channel data!"};
    if (!dataHoldsRows(reader, packets.pixelStart(), state.height, rowSize)) return pixelsBeyondData;
    return loadAccepted;
}
