#pragma once
// Softimage PIC images: a 104-byte big-endian header, a chain of channel packets, then
// the rows from the top, each holding every packet's channels of the whole row in turn.

#include "imageRecords.h"
#include "loadVerdict.h"

#include <cstddef>
#include <cstdint>
#include <functional>

#pragma pack(push, 1)

// The private state: the header as read, width and height in the machine's order.
struct PicState {
    uint8_t magic[4];
    uint8_t version[4];
    char comment[80];
    char imageKind[4];
    uint16_t width;
    uint16_t height;
    uint8_t ratioAndFields[8];
};

// A channel packet: how one group of channels is stored in every row.
struct PicPacket {
    uint8_t chained;  // non-zero: another packet follows
    uint8_t size;     // bits of each channel
    uint8_t type;     // low four bits: one of PicCoding
    uint8_t mask;     // PicChannel bits

    int coding() const { return type & 0x0F; }
};

#pragma pack(pop)

static_assert(sizeof(PicState) == 104);
static_assert(offsetof(PicState, imageKind) == 88 && offsetof(PicState, width) == 92 &&
              offsetof(PicState, height) == 94);
static_assert(sizeof(PicPacket) == 4);

enum PicCoding { picRaw = 0, picPureRuns = 1, picMixedRuns = 2 };
enum PicChannel : uint8_t { picRed = 0x80, picGreen = 0x40, picBlue = 0x20, picAlpha = 0x10 };

inline constexpr int64_t picHeaderSize = sizeof(PicState);

// The packets of a file: one or two are read, and the rows follow them.
struct PicPackets {
    int64_t count = 0;   // packets in the chain, counted up to its end or the data's
    bool ended = false;  // the chain's last packet lies inside the data
    PicPacket first[2] = {};

    // One or two packets in a chain that ends inside the data.
    bool usable() const { return ended && count >= 1 && count <= 2; }
    int64_t pixelStart() const { return picHeaderSize + 4 * count; }
};

// Magic number and image kind: a PIC header at all?
LoadVerdict identifyPic(const PicState& state);
// Can this plug-in decode the image from the reader's data?
LoadVerdict acceptPic(const PicState& state, const PicPackets& packets, const _ImageMemReader& reader);
// Walks the chain from byte 104 to its end or the data's, showing each packet to visit.
PicPackets readPicPackets(const _ImageMemReader& reader, const std::function<void(const PicPacket&)>& visit = {});

int loadPicHeader(_ImageMemReader& reader, _ImageHeader& header, void* state);
int decodePic8(_ImageMemReader& reader, _ImageBuffer& image, const void* state);
