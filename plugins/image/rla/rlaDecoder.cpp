// imgDecode8 of the RLA plug-in: each scanline from the offset table, channel by channel.

#include "rla.h"

#include <algorithm>
#include <vector>

namespace {

// What the channels decoded before a fault hold, stored before the fault is answered.
void storeUpToFault(_ImageBuffer& image, int64_t row, const uint8_t* values, int64_t width,
                    const RlaScanlineFill& fill) {
    for (int channel = 0; channel < fill.channel; ++channel)
        image.setChannelRow(0, row, values + channel * width, width, channel);
    image.setChannelRow(0, row, values + fill.channel * width, fill.values, fill.channel);
}

// Asks for the start of each block of a later scanline while this one is decoded: the
// expansion reads the four blocks side by side, each from its start on, and the processor's
// own prefetching follows each block only once it has begun. Where they start is a guess
// (the four blocks are about the same size, `bytes` the size of the scanline before); a
// few cache lines around each guess are enough: asking for every line of the scanline
// made the requests wait for one another.
constexpr int64_t prefetchAhead = 3;  // scanlines
constexpr int64_t prefetchBefore = 256, prefetchAfter = 512;  // bytes around each guessed start

void prefetchBlockStarts(const _ImageMemReader& reader, int64_t scanline, int64_t height, int64_t bytes) {
    uint32_t offset;
    if (scanline >= height || !reader.readU32At(offset, rlaHeaderSize + 4 * scanline, 0)) return;
    const std::span<const uint8_t> data = reader.bytesFrom(offset);
    const int64_t end = std::min<int64_t>(int64_t(data.size()), bytes);
    for (int64_t block = 0; block < 4; ++block) {
        const int64_t start = block * end / 4;
        for (int64_t at = std::max<int64_t>(start - prefetchBefore, 0); at < std::min(start + prefetchAfter, end); at += 64)
            __builtin_prefetch(data.data() + at);
    }
}

}  // namespace

int decodeRla8(_ImageMemReader& reader, _ImageBuffer& image, const void* stateBlock) {
    // The state lives in the host's memory: check it again as the loader did.
    const auto& state = *static_cast<const RlaState*>(stateBlock);
    if (const LoadVerdict verdict = identifyRla(state); !verdict.accepted()) return verdict.code;
    if (const LoadVerdict verdict = acceptRla(state, reader); !verdict.accepted()) return verdict.code;

    reader.byteOrder = 1;
    // The row buffer is sized by the image record: no wider than the file's rows, no
    // taller than its offset table.
    const int64_t width = std::max(image.width, 0);
    const int64_t height = image.height;
    if (width > rlaWidth(state) || !rlaOffsetTableFits(height, reader)) return rWrongFileSize;
    const bool matte = image.header.hasAlpha;
    const int channels = matte ? 4 : 3;

    std::vector<uint8_t> values(size_t(channels * width));  // the scanline's channels, one after the other
    const auto plane = [&](int channel) { return values.data() + channel * width; };
    int64_t scanlineBytes = 0;  // of the scanline before
    for (int64_t scanline = 0; scanline < height; ++scanline) {
        uint32_t offset;
        reader.readU32At(offset, rlaHeaderSize + 4 * scanline, 0);
        if (!reader.seek(offset)) return rWrongFileSize;
        const int64_t row = height - 1 - scanline;
        prefetchBlockStarts(reader, scanline + prefetchAhead, height, scanlineBytes);
        const RlaScanlineFill fill = decodeRlaScanline(reader, state.colourBits, channels, values.data(), width);
        scanlineBytes = reader.position - offset;
        if (fill.channel < channels) {
            storeUpToFault(image, row, values.data(), width, fill);
            return rDataError;
        }
        image.setRgbRow(0, row, plane(0), plane(1), plane(2), matte ? plane(3) : nullptr, width);
    }
    return rSuccessful;
}
