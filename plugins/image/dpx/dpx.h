#pragma once
// DPX files in either byte order and Cineon files: RGB and RGBA images whose channels hold
// 10, 12 or 16 bits, reduced to 8 bits by keeping the top bits of every component.

#include "imageRecords.h"

#include <cstdint>

enum class DpxKind : uint8_t { unknown, cineon, dpx };

// The private state: what the loader read and what it answered. The host's block need not
// be aligned beyond 4 bytes, like its records.
struct DpxState {
    int32_t loadResult;  // the decoder refuses a file the loader refused
    DpxKind kind;
    uint8_t bitsPerChannel;
    uint8_t channels;  // 3 or 4
    uint8_t bigEndian;
    uint8_t bottomUp;  // orientation other than 0: the first stored row is the bottom one
    uint8_t descriptor;
    uint16_t packing;
    uint16_t encoding;
    uint32_t encryptionKey;
    char version[8];  // Cineon
    uint32_t width;
    uint32_t height;
    uint32_t dataOffset;
};
static_assert(alignof(DpxState) <= 4);

// How the components of an image's rows are stored.
struct DpxRowLayout {
    int bitsPerChannel;  // 10: three to a 32-bit word; 12 and 16: one to a 16-bit unit
    int channels;
    int64_t width;

    bool supported() const;
    int64_t components() const { return int64_t(channels) * width; }
    // A row of 10-bit components ends with its last word; 16-bit units follow each other
    // from row to row.
    int64_t bytes() const;
    // Do `rows` rows fit between the offset and the end of the data?
    bool fits(int64_t rows, int64_t offset, const _ImageMemReader& reader) const;
};

int loadDpxHeader(_ImageMemReader& reader, _ImageHeader& header, void* state);
int decodeDpx8(_ImageMemReader& reader, _ImageBuffer& image, const void* state);
