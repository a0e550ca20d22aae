// imgDecode8 of the Photoshop plug-in: red, green, blue and, when the image record asks
// for it, the fourth channel, row by row from the top, each row from its place in its plane.

#include "psd.h"

#include <algorithm>

namespace {

// The stored bytes of a plane's row and, for PackBits, the row they expand to.
struct RowBuffers {
    std::vector<uint8_t> stored;
    std::vector<uint8_t> expanded;
};

// Reads row y of a plane into samples, one byte a pixel (the high byte of 16-bit
// samples); answers how many of the row's samples the file filled.
int64_t readPlaneRow(const _ImageMemReader& reader, const PsdLayout& layout, int plane, int64_t y,
                     RowBuffers& buffers, uint8_t* samples) {
    const int64_t start = layout.rowStart(plane, y);
    const int64_t size = layout.rowEnd(plane, y) - start;
    buffers.stored.resize(size_t(size));
    reader.readBytesAt(buffers.stored.data(), size, start);
    const uint8_t* bytes = buffers.stored.data();
    int64_t filled = size;
    if (layout.compression != psdRaw) {
        buffers.expanded.resize(size_t(layout.rowSize()));
        filled = expandPackBits(buffers.stored.data(), size, buffers.expanded.data(), layout.rowSize());
        bytes = buffers.expanded.data();
    }
    const int64_t count = filled / layout.bytesPerSample;
    for (int64_t x = 0; x < count; ++x) samples[x] = bytes[x * layout.bytesPerSample];
    return count;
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
    const int64_t width = layout.width;
    RowBuffers buffers;
    std::vector<uint8_t> samples(size_t(planes * width));  // a row of each plane, one after the other
    const auto planeRow = [&](int plane) { return samples.data() + plane * width; };
    for (int64_t y = 0; y < layout.height; ++y) {
        for (int plane = 0; plane < planes; ++plane) {
            const int64_t filled = readPlaneRow(reader, layout, plane, y, buffers, planeRow(plane));
            if (filled < width) {  // the row's bytes end before it is full
                for (int before = 0; before < plane; ++before)
                    image.setChannelRow(0, y, planeRow(before), width, before);
                image.setChannelRow(0, y, planeRow(plane), filled, plane);
                return rDataError;
            }
        }
        image.setRgbRow(0, y, planeRow(0), planeRow(1), planeRow(2), planes == 4 ? planeRow(3) : nullptr, width);
    }
    return rSuccessful;
}
