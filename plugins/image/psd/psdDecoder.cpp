// imgDecode8 of the Photoshop plug-in: red, green, blue and, when the image record asks
// for it, the fourth channel, each plane row by row from the top.

#include "psd.h"

#include <algorithm>

namespace {

// Reads row y of a plane into row; answers how many of its bytes the file filled.
int64_t readPlaneRow(const _ImageMemReader& reader, const PsdLayout& layout, int plane, int64_t y,
                     std::vector<uint8_t>& coded, std::vector<uint8_t>& row) {
    const int64_t start = layout.rowStart(plane, y);
    const int64_t size = layout.rowEnd(plane, y) - start;
    if (layout.compression == psdRaw) {
        reader.readBytesAt(row.data(), size, start);
        return size;
    }
    coded.resize(size_t(size));
    reader.readBytesAt(coded.data(), size, start);
    return expandPackBits(coded.data(), size, row.data(), int64_t(row.size()));
}

}  // namespace

int decodePsd8(_ImageMemReader& reader, _ImageBuffer& image, const void* stateBlock) {
    // The state lives in the host's memory: check it again as the loader did.
    const auto& state = *static_cast<const PsdState*>(stateBlock);
    reader.byteOrder = 1;
    PsdLayout layout;
    if (const LoadVerdict verdict = identifyPsd(state); !verdict.accepted()) return verdict.code;
    if (const LoadVerdict verdict = locatePsdPlanes(state, reader, layout); !verdict.accepted()) return verdict.code;

    const int planes = std::min(layout.planes, image.hasAlpha ? 4 : 3);
    const int64_t rowSize = layout.rowSize();
    std::vector<uint8_t> coded;
    std::vector<uint8_t> row(static_cast<size_t>(rowSize));
    for (int plane = 0; plane < planes; ++plane) {
        for (int64_t y = 0; y < layout.height; ++y) {
            const int64_t filled = readPlaneRow(reader, layout, plane, y, coded, row);
            // The first byte of a 16-bit sample is its high byte.
            for (int64_t x = 0; x < filled / layout.bytesPerSample; ++x)
                image.setChannel(x, y, row[size_t(x * layout.bytesPerSample)], plane);
            if (filled < rowSize) return rDataError;
        }
    }
    return rSuccessful;
}
