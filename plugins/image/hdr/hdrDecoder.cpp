// imgDecode8 and imgDecodef of the Radiance plug-in: both walk the pixels the same way and
// differ only in what they store.

#include "hdr.h"
#include "hdrPixels.h"

#include "pluginReturn.h"

#include <algorithm>
#include <span>
#include <vector>

namespace {

constexpr uint8_t runFlag = 128;

// Stores 8-bit words: red, green, blue and 255, or 0 for a black pixel.
struct ByteOutput {
    using Channel = uint8_t;
    _ImageBuffer& image;

    void store(int64_t x, int64_t y, const uint8_t* values, const uint8_t rgbe[4]) const {
        const uint32_t word = rgbe[3] == 0 ? 0 : rgbaWord(values[rgbe[0]], values[rgbe[1]], values[rgbe[2]], 255);
        image.setPixel(x, y, word);
    }
};

// Stores four floats: red, green, blue and 1.0, or four zeros for a black pixel.
struct FloatOutput {
    using Channel = float;
    _ImageBuffer& image;

    void store(int64_t x, int64_t y, const float* values, const uint8_t rgbe[4]) const {
        static constexpr float black[4] = {0, 0, 0, 0};
        if (rgbe[3] == 0) return image.setFloatPixel(x, y, black);
        const float pixel[4] = {values[rgbe[0]], values[rgbe[1]], values[rgbe[2]], 1.0f};
        image.setFloatPixel(x, y, pixel);
    }
};

template <typename Output>
void storePixel(const Output& output, HdrChannelTable<typename Output::Channel>& table, int64_t x, int64_t y,
                const uint8_t rgbe[4]) {
    output.store(x, y, table.forExponent(rgbe[3]), rgbe);
}

template <typename Output>
void decodeFlat(std::span<const uint8_t> data, int64_t width, int64_t height, const Output& output,
               HdrChannelTable<typename Output::Channel>& table) {
    const uint8_t* rgbe = data.data();
    for (int64_t y = 0; y < height; ++y)
        for (int64_t x = 0; x < width; ++x, rgbe += 4) storePixel(output, table, x, y, rgbe);
}

// Fills one plane of a coded scanline from the data at `next`: counts above 128 announce
// a run of (count − 128) copies of the byte that follows, counts 1 to 128 that many
// literal bytes. False for a count of 0, a group that passes the row's end, or data that
// ends early.
bool decodePlane(std::span<const uint8_t> data, size_t& next, uint8_t* plane, int64_t width) {
    int64_t x = 0;
    while (x < width) {
        if (next >= data.size()) return false;
        const uint8_t count = data[next++];
        const bool isRun = count > runFlag;
        const int64_t length = isRun ? count - runFlag : count;
        if (length == 0 || x + length > width) return false;
        const size_t valueBytes = isRun ? 1 : size_t(length);
        if (data.size() - next < valueBytes) return false;
        if (isRun) std::fill_n(plane + x, length, data[next]);
        else std::copy_n(data.data() + next, length, plane + x);
        next += valueBytes;
        x += length;
    }
    return true;
}

template <typename Output>
int decodeRunLength(std::span<const uint8_t> data, int64_t width, int64_t height, const Output& output,
                    HdrChannelTable<typename Output::Channel>& table) {
    std::vector<uint8_t> planes(size_t(4 * width + 4));
    uint8_t* const red = planes.data();
    uint8_t* const green = red + width;
    uint8_t* const blue = green + width;
    uint8_t* const exponent = blue + width;
    size_t next = 0;
    for (int64_t y = 0; y < height; ++y) {
        // Only the first scanline's start decided the coding; the others' are passed over.
        if (data.size() - next < 4) return rDataError;
        next += 4;
        for (uint8_t* plane : {red, green, blue, exponent})
            if (!decodePlane(data, next, plane, width)) return rDataError;
        for (int64_t x = 0; x < width; ++x) {
            const uint8_t rgbe[4] = {red[x], green[x], blue[x], exponent[x]};
            storePixel(output, table, x, y, rgbe);
        }
    }
    return rSuccessful;
}

template <typename Output>
int decodeHdr(_ImageMemReader& reader, const _ImageBuffer& image, const void* stateBlock, const Output& output) {
    const auto& state = *static_cast<const HdrState*>(stateBlock);
    if (state.loadResult != rSuccessful) return state.loadResult == rWrongFileSize ? rWrongFileSize : rUnsupportedFormat;
    reader.byteOrder = 0;
    const int64_t width = state.width, height = state.height;
    HdrChannelTable<typename Output::Channel> table(state.gamma);

    // Coded scanlines follow the reader's position, flat pixels start at the data offset.
    // The position stays where the loader left it, ready for another decode.
    const HdrEncoding encoding = hdrEncoding(width, reader, reader.position);
    const int64_t start = encoding == HdrEncoding::runLength ? reader.position : image.header.dataOffset;
    if (!hdrDataHolds(encoding, width, height, reader, start)) return rWrongFileSize;
    if (encoding == HdrEncoding::runLength) return decodeRunLength(reader.bytesFrom(start), width, height, output, table);
    decodeFlat(reader.bytesFrom(start), width, height, output, table);
    return rSuccessful;
}

}  // namespace

int decodeHdr8(_ImageMemReader& reader, _ImageBuffer& image, const void* state) {
    return decodeHdr(reader, image, state, ByteOutput{image});
}

int decodeHdrFloat(_ImageMemReader& reader, _ImageBuffer& image, const void* state) {
    return decodeHdr(reader, image, state, FloatOutput{image});
}
