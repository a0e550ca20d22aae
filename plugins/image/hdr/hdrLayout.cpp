// Where the pixels of a Radiance image lie.

#include "hdr.h"

#include "rowCoding.h"

namespace {

constexpr int64_t shortestRunLengthWidth = 8;
constexpr int64_t longestRunLengthWidth = 32767;
constexpr int64_t longestRun = 127;

}  // namespace

HdrEncoding hdrEncoding(int64_t width, const _ImageMemReader& reader, int64_t firstScanline) {
    if (width < shortestRunLengthWidth || width > longestRunLengthWidth) return HdrEncoding::flat;
    uint8_t start[4];
    const bool coded = reader.readBytesAt(start, sizeof start, firstScanline) && start[0] == 2 && start[1] == 2 &&
                       start[2] < 128;
    return coded ? HdrEncoding::runLength : HdrEncoding::flat;
}

bool hdrDataHolds(HdrEncoding encoding, int64_t width, int64_t height, const _ImageMemReader& reader, int64_t offset) {
    // A coded row starts with 4 bytes, then each of its four planes takes at least one
    // run (two bytes) for every 127 pixels.
    const int64_t rowBytes =
        encoding == HdrEncoding::flat ? 4 * width : 4 + 4 * leastRunCodedBytes(width, longestRun, 2);
    if (width <= 0 || height < 0) return false;
    return dataHoldsRows(reader, offset, height, rowBytes);
}
