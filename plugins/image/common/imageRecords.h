#pragma once
// The records a host program and an image plug-in exchange (with _PluginInfo, which every
// kind of plug-in fills). The host is compiled separately and allocates every one of them,
// so their layout is fixed to the byte.
// The plug-in side reads the file only through the reader operations and writes
// pixels only through the setters below.

#include "kqString.h"
#include "pixelVectors.h"
#include "pluginInfoRecord.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

static_assert(std::endian::native == std::endian::little, "records and pixel words are little-endian");

// An 8-bit pixel word: red, green, blue and alpha in memory order.
constexpr uint32_t rgbaWord(uint8_t red, uint8_t green, uint8_t blue, uint8_t alpha) {
    return uint32_t(red) | uint32_t(green) << 8 | uint32_t(blue) << 16 | uint32_t(alpha) << 24;
}

#pragma pack(push, 4)

// The file's bytes in memory. Reads never pass dataSize. The typed reads reverse a
// value's bytes when the order they are given differs from byteOrder; plug-ins pass 0
// and steer through byteOrder (1: big-endian values, 0: the machine's order).
struct _ImageMemReader {
    const uint8_t* data;
    uint64_t reserved8;
    int64_t dataSize;
    int64_t fileSize;
    int64_t position;
    uint8_t byteOrder;

    bool readBytesAt(void* dst, int64_t n, int64_t offset) const;
    bool readU32At(uint32_t& value, int64_t offset, uint8_t order) const;
    bool readU16At(uint16_t& value, int64_t offset, uint8_t order) const;
    bool readU8At(uint8_t& value, int64_t offset) const;

    bool readBytes(void* dst, int64_t n);
    bool readU32(uint32_t& value, uint8_t order);
    bool readU16(uint16_t& value, uint8_t order);
    bool readU8(uint8_t& value);
    bool readBlock(void* dst, int16_t n);
    bool seek(int64_t offset);
    bool skip(int64_t delta);

    // The bytes from the offset to the end of the data (none when the offset lies outside
    // it): for decoders that walk large pixel data in place. The position is not used.
    std::span<const uint8_t> bytesFrom(int64_t offset) const;

private:
    bool holds(int64_t offset, int64_t n) const;
};

struct _ImageHeader {
    static constexpr uint16_t recordSize = 528;

    uint16_t structSize;
    uint16_t reserved2;
    int32_t width;
    int32_t height;
    uint8_t hasAlpha;
    uint8_t bitsPerChannel;
    uint8_t miscFlag;
    uint8_t reserved15;
    _kqString<250> description;
    uint16_t reserved522;
    int32_t dataOffset;
};

// The decoders' target. A pixel outside the image or the buffer is dropped silently.
struct _ImageBuffer {
    uint8_t hasAlpha;
    uint8_t reserved1[3];
    _ImageHeader header;
    uint8_t reserved532[8];
    uint32_t pixelCount;
    int32_t width;
    int32_t height;
    uint8_t reserved552[4];
    void* pixels;  // 4 bytes a pixel for the 8-bit decode, 16 for the float decode

    void setPixel(int64_t x, int64_t y, uint32_t word) { store(indexOf(x, y), &word, sizeof word); }
    void setPixelAt(int64_t index, uint32_t word) { store(index, &word, sizeof word); }

    // channel 0 red, 1 green, 2 blue, 3 alpha; any other number stores nothing.
    void setChannel(int64_t x, int64_t y, uint8_t value, int channel) {
        if (channel < 0 || channel > 3) return;
        const int64_t index = indexOf(x, y);
        if (holds(index)) static_cast<uint8_t*>(pixels)[index * 4 + channel] = value;
    }

    void setFloatPixel(int64_t x, int64_t y, const float rgba[4]) { store(indexOf(x, y), rgba, 4 * sizeof(float)); }

    // The pixels (0, y) to (count − 1, y) in one go, as setPixel or setFloatPixel would
    // store each of them: for decoders that build whole rows.
    void setRow(int64_t y, const uint32_t* words, int64_t count) { setPixelRow(0, y, words, count); }
    void setFloatRow(int64_t y, const float* rgba, int64_t count) {
        constexpr int64_t pixelBytes = 4 * sizeof *rgba;
        fillRow<pixelBytes>(0, y, count, [&](PixelStores& out, int64_t skipped, int64_t n) {
            out.copy(reinterpret_cast<const uint8_t*>(rgba + 4 * skipped), n * pixelBytes);
        });
    }

    // setPixel and setChannel for count pixels of row y from x on, bounds checked once.
    void setPixelRow(int64_t x, int64_t y, const uint32_t* words, int64_t count) {
        fillRow(x, y, count, [&](PixelStores& out, int64_t skipped, int64_t n) {
            out.copy(reinterpret_cast<const uint8_t*>(words + skipped), n * 4);
        });
    }

    // For decoders that convert straight into the buffer: of the count pixels of row y from
    // x on, those inside the image and the buffer, n from the caller's pixel `skipped` on
    // (those before it lie left of the image), go to fill(out, skipped, n), which stores them
    // from out's byte 0 on, pixelBytes each; nothing is called when none lie inside. Streamed
    // vectors must start out.leadingBytes() on.
    template <int64_t pixelBytes = 4, class Fill>
    void fillRow(int64_t x, int64_t y, int64_t count, Fill&& fill) {
        const RowSpan span = rowSpan(x, y, count);
        if (span.count <= 0) return;
        PixelStores out(static_cast<uint8_t*>(pixels) + span.index * pixelBytes, streams(pixelBytes));
        fill(out, span.skipped, span.count);
    }

    void setChannelRow(int64_t x, int64_t y, const uint8_t* values, int64_t count, int channel) {
        if (channel < 0 || channel > 3) return;
        const RowSpan span = rowSpan(x, y, count);
        uint8_t* bytes = static_cast<uint8_t*>(pixels) + span.index * 4 + channel;
        for (int64_t i = 0; i < span.count; ++i) bytes[i * 4] = values[span.skipped + i];
    }

    // Red, green, blue and, when alpha is given, alpha of count pixels of row y from x on,
    // bounds checked once; without alpha the pixels keep their alpha bytes.
    void setRgbRow(int64_t x, int64_t y, const uint8_t* red, const uint8_t* green, const uint8_t* blue,
                   const uint8_t* alpha, int64_t count) {
        const RowSpan span = rowSpan(x, y, count);
        uint32_t* words = static_cast<uint32_t*>(pixels) + span.index;
        const int64_t from = span.skipped;
        if (alpha) {
            interleaveRgbaStaged(words, red + from, green + from, blue + from, alpha + from, span.count);
            return;
        }
        for (int64_t i = 0; i < span.count; ++i)
            words[i] = (words[i] & 0xFF000000u) | rgbaWord(red[from + i], green[from + i], blue[from + i], 0);
    }

private:
    // Whether stores stream: when the buffer is larger than the caches hold.
    bool streams(int64_t pixelBytes) const { return int64_t(pixelCount) * pixelBytes >= streamedImageBytes; }

    // The part of count pixels from (x, y) that lies inside the image and the buffer.
    struct RowSpan {
        int64_t index;    // of its first pixel in the buffer
        int64_t skipped;  // pixels before it, left of the image
        int64_t count;
    };

    RowSpan rowSpan(int64_t x, int64_t y, int64_t count) const {
        if (!pixels || y < 0 || y >= height || count <= 0 || x >= width || x + count <= 0) return {0, 0, 0};
        const int64_t first = std::max<int64_t>(x, 0);
        const int64_t index = first + int64_t(width) * y;
        const int64_t end = std::min({x + count, int64_t(width), int64_t(pixelCount) - int64_t(width) * y});
        return {index, first - x, std::max<int64_t>(end - first, 0)};
    }

    // The pixel's index, or -1 when (x, y) lies outside the image.
    int64_t indexOf(int64_t x, int64_t y) const {
        if (x < 0 || x >= width || y < 0 || y >= height) return -1;
        return x + int64_t(width) * y;
    }

    bool holds(int64_t index) const { return pixels && index >= 0 && index < int64_t(pixelCount); }

    void store(int64_t index, const void* value, size_t size) {
        if (holds(index)) std::memcpy(static_cast<uint8_t*>(pixels) + index * int64_t(size), value, size);
    }

};

// The one argument of the load, decode and encode entry points.
struct _ImageCall {
    _ImageMemReader* reader;
    void* target;  // _ImageHeader for imgLoadHeader, _ImageBuffer for the decoders
    void* state;   // the plug-in's private state, stateSize bytes provided by the host
};

#pragma pack(pop)

static_assert(sizeof(_ImageCall) == 24);
static_assert(offsetof(_ImageCall, reader) == 0 && offsetof(_ImageCall, target) == 8 &&
              offsetof(_ImageCall, state) == 16);

static_assert(offsetof(_ImageMemReader, data) == 0 && offsetof(_ImageMemReader, dataSize) == 16 &&
              offsetof(_ImageMemReader, fileSize) == 24 && offsetof(_ImageMemReader, position) == 32 &&
              offsetof(_ImageMemReader, byteOrder) == 40);
static_assert(sizeof(_ImageMemReader) == 44);

static_assert(sizeof(_ImageHeader) == _ImageHeader::recordSize);
static_assert(offsetof(_ImageHeader, structSize) == 0 && offsetof(_ImageHeader, width) == 4 &&
              offsetof(_ImageHeader, height) == 8 && offsetof(_ImageHeader, hasAlpha) == 12 &&
              offsetof(_ImageHeader, bitsPerChannel) == 13 && offsetof(_ImageHeader, miscFlag) == 14 &&
              offsetof(_ImageHeader, description) == 16 && offsetof(_ImageHeader, dataOffset) == 524);
static_assert(sizeof(_ImageHeader::description) == 506);

static_assert(offsetof(_ImageBuffer, hasAlpha) == 0 && offsetof(_ImageBuffer, header) == 4 &&
              offsetof(_ImageBuffer, pixelCount) == 540 && offsetof(_ImageBuffer, width) == 544 &&
              offsetof(_ImageBuffer, height) == 548 && offsetof(_ImageBuffer, pixels) == 556);
static_assert(offsetof(_ImageBuffer, header) + offsetof(_ImageHeader, hasAlpha) == 16 &&
              offsetof(_ImageBuffer, header) + offsetof(_ImageHeader, dataOffset) == 528);
static_assert(sizeof(_ImageBuffer) == 564);
