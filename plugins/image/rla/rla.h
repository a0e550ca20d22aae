#pragma once
// RLA images: a 740-byte big-endian header, a table of scanline offsets (the bottom row
// first), and per scanline one block for each of red, green, blue and the matte channel.

#include "imageRecords.h"
#include "loadVerdict.h"

#include <cstddef>
#include <cstdint>

#pragma pack(push, 1)

// The private state: the header as read, its 16-bit fields below turned into the
// machine's order and the channel text terminated in its last byte.
struct RlaState {
    uint8_t window[8];
    uint16_t activeLeft;
    uint16_t activeRight;
    uint16_t activeBottom;
    uint16_t activeTop;
    uint8_t frame[2];
    uint16_t storageType;
    uint16_t colourChannels;
    uint16_t matteChannels;
    uint8_t auxChannels[2];
    uint16_t revision;
    uint8_t descriptiveFields[552];
    char channelText[32];
    uint8_t fieldToFilter[46];
    uint16_t colourBits;
    uint8_t matteType[2];
    uint16_t matteBits;
    uint16_t auxType;
    uint8_t auxAndSpare[74];
};

#pragma pack(pop)

static_assert(sizeof(RlaState) == 740);
static_assert(offsetof(RlaState, activeLeft) == 8 && offsetof(RlaState, activeRight) == 10 &&
              offsetof(RlaState, activeBottom) == 12 && offsetof(RlaState, activeTop) == 14 &&
              offsetof(RlaState, storageType) == 18 && offsetof(RlaState, colourChannels) == 20 &&
              offsetof(RlaState, matteChannels) == 22 && offsetof(RlaState, revision) == 26 &&
              offsetof(RlaState, channelText) == 580 && offsetof(RlaState, colourBits) == 658 &&
              offsetof(RlaState, matteBits) == 662 && offsetof(RlaState, auxType) == 664);

inline constexpr int64_t rlaHeaderSize = sizeof(RlaState);  // the offset table follows

// Sizes from the active window; a window whose corners are swapped comes out empty.
int64_t rlaWidth(const RlaState& state);
int64_t rlaHeight(const RlaState& state);
// One matte channel next to channels named exactly "rgb": the decoder reads its block.
bool rlaHasMatte(const RlaState& state);

// The revision word: is this an RLA header at all?
LoadVerdict identifyRla(const RlaState& state);
// Can this plug-in decode it from the reader's data?
LoadVerdict acceptRla(const RlaState& state, const _ImageMemReader& reader);
// Does the data hold the offsets of this many scanlines?
bool rlaOffsetTableFits(int64_t scanlines, const _ImageMemReader& reader);
// Does the data hold every scanline of an accepted header, each in bytes of its own?
LoadVerdict acceptRlaScanlines(const RlaState& state, const _ImageMemReader& reader);

// How far the channel blocks of a scanline filled their rows: every channel before
// `channel` completely and `channel` itself up to `values`; `channel` is the number of
// channels when every row is full.
struct RlaScanlineFill {
    int channel;
    int64_t values;
};

// Decodes the scanline's channel blocks at the reader's position, one row of width values
// for each channel (channel c at values + c * width), and leaves the reader after the last
// block it read. The first inconsistent block ends the scanline.
RlaScanlineFill decodeRlaScanline(_ImageMemReader& reader, int bits, int channels, uint8_t* values, int64_t width);

int loadRlaHeader(_ImageMemReader& reader, _ImageHeader& header, void* state);
int decodeRla8(_ImageMemReader& reader, _ImageBuffer& image, const void* state);
