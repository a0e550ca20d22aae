#pragma once
// Photoshop files: a 26-byte big-endian header, three sections of stated length, then
// the merged image: a compression code and the channel planes one after the other, raw
// or PackBits-coded row by row after a table of every row's byte count.

#include "imageRecords.h"
#include "loadVerdict.h"

#include <cstddef>
#include <cstdint>
#include <vector>

#pragma pack(push, 1)

// The private state: the header as read, its numbers turned into the machine's order.
struct PsdState {
    char signature[4];
    uint16_t version;
    uint8_t reserved[6];
    uint16_t channels;
    uint32_t height;
    uint32_t width;
    uint16_t depth;
    uint16_t colourMode;
};

#pragma pack(pop)

static_assert(sizeof(PsdState) == 26);
static_assert(offsetof(PsdState, version) == 4 && offsetof(PsdState, channels) == 12 &&
              offsetof(PsdState, height) == 14 && offsetof(PsdState, width) == 18 && offsetof(PsdState, depth) == 22 &&
              offsetof(PsdState, colourMode) == 24);

enum PsdCompression : uint16_t { psdRaw = 0, psdPackBits = 1 };

// Where the rows of the planes this plug-in decodes lie in the data.
struct PsdLayout {
    int64_t width = 0;
    int64_t height = 0;
    int64_t bytesPerSample = 0;  // 1, or 2 with the high byte first
    int planes = 0;              // red, green, blue and, with alpha, the fourth channel
    uint16_t compression = psdRaw;
    // Start of each decoded row, plane after plane, and one past the last row's end.
    std::vector<int64_t> rowStarts;

    int64_t rowSize() const { return width * bytesPerSample; }
    int64_t rowStart(int plane, int64_t y) const { return rowStarts[size_t(plane * height + y)]; }
    int64_t rowEnd(int plane, int64_t y) const { return rowStarts[size_t(plane * height + y + 1)]; }
};

// The header's fields: a Photoshop file in a form this plug-in reads?
LoadVerdict identifyPsd(const PsdState& state);
// Can the planes be found in the reader's data (read big-endian: byteOrder 1)? Fills the
// layout when they can.
LoadVerdict locatePsdPlanes(const PsdState& state, const _ImageMemReader& reader, PsdLayout& layout);

// Expands one PackBits-coded row of rowSize bytes and answers how many it filled: fewer
// when the coded bytes end first. Bytes coded past the row's end are dropped.
int64_t expandPackBits(const uint8_t* coded, int64_t size, uint8_t* row, int64_t rowSize);

int loadPsdHeader(_ImageMemReader& reader, _ImageHeader& header, void* state);
int decodePsd8(_ImageMemReader& reader, _ImageBuffer& image, const void* state);
