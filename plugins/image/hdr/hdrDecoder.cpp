// imgDecode8 and imgDecodef of the Radiance plug-in: both walk the pixels the same way and
// differ only in the pixel they store.

#include "hdr.h"
#include "hdrPixels.h"

#include "pluginReturn.h"
#include "runStreams.h"

#include <algorithm>
#include <span>
#include <vector>

namespace {

constexpr uint8_t runFlag = 128;

// 8-bit words: red, green, blue and 255, or 0 for a black pixel (exponent 0), converted
// straight into the image's buffer.
struct BytePixels {
    using Channel = uint8_t;
    using Pixel = uint32_t;

    explicit BytePixels(int64_t) {}

    static Pixel convert(const uint8_t* values, uint8_t red, uint8_t green, uint8_t blue, uint8_t exponent) {
        return exponent == 0 ? 0 : rgbaWord(values[red], values[green], values[blue], 255);
    }

    // The pixels from `first` on at gamma 1 (the usual file), sixteen at a time, as many as
    // there are whole sixteens; how many were written (none at another gamma).
    static size_t convertMany(bool gammaOne, const uint8_t* red, const uint8_t* green, const uint8_t* blue,
                              const uint8_t* exponent, PixelStores& out, size_t first, size_t count) {
        if (!gammaOne) return 0;
        const size_t many = count / 16 * 16;
        widestPath(hdrGammaOneRowPaths)(red, green, blue, exponent, out, first, many);
        return many;
    }

    // convert(out, count) stores the row's pixels that the buffer takes.
    template <typename Convert>
    void storeRow(_ImageBuffer& image, int64_t y, int64_t width, Convert&& convert) {
        image.fillRow(0, y, width, [&](PixelStores& out, int64_t, int64_t count) { convert(out, size_t(count)); });
    }
};

// Four floats: red, green, blue and 1.0, or four zeros for a black pixel, converted into a
// row that setFloatRow then stores.
struct FloatPixels {
    using Channel = float;
    struct Pixel {
        float rgba[4];
    };

    explicit FloatPixels(int64_t width) : row_(size_t(width)) {}

    static Pixel convert(const float* values, uint8_t red, uint8_t green, uint8_t blue, uint8_t exponent) {
        if (exponent == 0) return {{0, 0, 0, 0}};
        return {{values[red], values[green], values[blue], 1.0f}};
    }

    // Sixteen pixels from `first` on at gamma 1 whose exponents are all from 10 on, four at
    // a time: there 2^(e − 136) is a normal number, and its product with the mantissa exact,
    // the value hdrChannelValue gives. Nothing written otherwise (another gamma, black
    // pixels, tiny values). Returns how many it wrote: 16 or 0.
    static size_t convertMany(bool gammaOne, const uint8_t* red, const uint8_t* green, const uint8_t* blue,
                              const uint8_t* exponent, PixelStores& out, size_t first, size_t count) {
        if (!gammaOne || count < 16 || hasByteBelow(loadPixelVector(exponent + first), 10)) return 0;
        const FloatVector ones{1, 1, 1, 1};
        for (size_t q = first; q < first + 16; q += 4) {
            const FloatVector scale = powersOfTwo(intsOf(exponent + q) - 136);
            const auto pixels = interleaveFour(floatsOf(red + q) * scale, floatsOf(green + q) * scale,
                                               floatsOf(blue + q) * scale, ones);
            out.storeBytes(int64_t(q * sizeof(Pixel)), pixels.data(), sizeof pixels);
        }
        return 16;
    }

    template <typename Convert>
    void storeRow(_ImageBuffer& image, int64_t y, int64_t, Convert&& convert) {
        PixelStores out(reinterpret_cast<uint8_t*>(row_.data()), false);
        convert(out, row_.size());
        image.setFloatRow(y, row_.data()->rgba, int64_t(row_.size()));
    }

private:
    std::vector<Pixel> row_;
};
static_assert(sizeof(FloatPixels::Pixel) == 16);

// Turns rows of red, green, blue and exponent bytes into the image's pixels.
template <typename Pixels>
class RowWriter {
public:
    RowWriter(_ImageBuffer& image, int64_t width, float gamma)
        : image_(image), width_(width), table_(gamma), gammaOne_(gamma == 1.0f), pixels_(width) {}

    // The four bytes of pixel x lie at x · step in each of the four planes. Planes of
    // their own (step 1) are taken many pixels at a time where the pixels allow it, from
    // the first place where the stores are aligned on.
    void write(int64_t y, const uint8_t* red, const uint8_t* green, const uint8_t* blue, const uint8_t* exponent,
               size_t step) {
        using Pixel = typename Pixels::Pixel;
        const auto oneByOne = [&](PixelStores& out, size_t x, size_t end) {
            Pixel converted[16];
            for (size_t i = x; i < end; ++i) {
                const size_t at = i * step;
                converted[i - x] =
                    Pixels::convert(table_.forExponent(exponent[at]), red[at], green[at], blue[at], exponent[at]);
            }
            out.storeBytes(int64_t(x * sizeof(Pixel)), converted, int64_t((end - x) * sizeof(Pixel)));
            return end;
        };
        pixels_.storeRow(image_, y, width_, [&](PixelStores& out, size_t count) {
            size_t x = oneByOne(out, 0, std::min(count, size_t(out.leadingBytes()) / sizeof(Pixel)));
            while (x < count) {
                const size_t many =
                    step == 1 ? Pixels::convertMany(gammaOne_, red, green, blue, exponent, out, x, count - x) : 0;
                x = many > 0 ? x + many : oneByOne(out, x, std::min(count, x + 16));
            }
        });
    }

private:
    _ImageBuffer& image_;
    const int64_t width_;
    HdrChannelTable<typename Pixels::Channel> table_;
    const bool gammaOne_;
    Pixels pixels_;
};

// Flat pixels: red, green, blue and exponent, 4 bytes a pixel, rows from the top.
template <typename Pixels>
void decodeFlat(const uint8_t* data, int64_t width, int64_t height, RowWriter<Pixels>& writer) {
    for (int64_t y = 0; y < height; ++y, data += 4 * width) writer.write(y, data, data + 1, data + 2, data + 3, 4);
}

// Counts above 128 announce a run of (count - 128) copies of the byte that follows,
// counts 1 to 128 that many literal bytes; 0 is a fault. Literal groups are long in
// rendered pictures.
struct RadianceCoding {
    static constexpr int64_t firstValues = 128;
    static RunGroup group(uint8_t count) {
        const int64_t isRun = (int64_t(runFlag) - count) >> 63 & 1;
        return {count - (isRun << 7) - (count == 0), isRun};  // a count of 0: -1, judged carefully
    }
};

// Fills one plane of a coded scanline from the data at `next`, with the checks: false for
// a count of 0, a group that passes the row's end, or data that ends early.
bool decodePlaneCarefully(std::span<const uint8_t> data, size_t& next, uint8_t* plane, int64_t width) {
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

// The same, fast while the groups fit inside the data: a group may start anywhere before
// the width, its chunks written into the `planeSlack` bytes after the plane (the next
// plane's place, or slack after the last), and one that passes the width is a fault.
constexpr int64_t planeSlack = runMaxValues - 1;

bool decodePlane(std::span<const uint8_t> data, size_t& next, uint8_t* plane, int64_t width) {
    RunStream stream(data.subspan(next), plane, width + planeSlack);
    expandSideBySide<RadianceCoding>(std::span(&stream, 1));
    next = size_t(stream.coded - data.data());
    const int64_t done = stream.row - plane;
    return done <= width && decodePlaneCarefully(data, next, stream.row, width - done);
}

// Coded scanlines: 4 bytes, then the red, green, blue and exponent planes.
template <typename Pixels>
int decodeRunLength(std::span<const uint8_t> data, int64_t width, int64_t height, RowWriter<Pixels>& writer) {
    std::vector<uint8_t> planes(size_t(4 * width + planeSlack));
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
        writer.write(y, red, green, blue, exponent, 1);
    }
    return rSuccessful;
}

template <typename Pixels>
int decodeHdr(_ImageMemReader& reader, _ImageBuffer& image, const void* stateBlock) {
    reader.byteOrder = 0;
    const auto& state = *static_cast<const HdrState*>(stateBlock);
    if (state.loadResult != rSuccessful) return state.loadResult == rWrongFileSize ? rWrongFileSize : rUnsupportedFormat;
    const int64_t width = state.width, height = state.height;

    // Coded scanlines follow the reader's position, flat pixels start at the data offset.
    // The position stays where the loader left it, ready for another decode.
    const HdrEncoding encoding = hdrEncoding(width, reader, reader.position);
    const int64_t start = encoding == HdrEncoding::runLength ? reader.position : image.header.dataOffset;
    if (!hdrDataHolds(encoding, width, height, reader, start)) return rWrongFileSize;
    RowWriter<Pixels> writer(image, width, state.gamma);
    if (encoding == HdrEncoding::runLength) return decodeRunLength(reader.bytesFrom(start), width, height, writer);
    decodeFlat(reader.bytesFrom(start).data(), width, height, writer);
    return rSuccessful;
}

}  // namespace

int decodeHdr8(_ImageMemReader& reader, _ImageBuffer& image, const void* state) {
    return decodeHdr<BytePixels>(reader, image, state);
}

int decodeHdrFloat(_ImageMemReader& reader, _ImageBuffer& image, const void* state) {
    return decodeHdr<FloatPixels>(reader, image, state);
}
