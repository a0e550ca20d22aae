#pragma once
// Uncompressed Windows bitmaps with 24 or 32 bits per pixel.

#include "imageRecords.h"

#include <cstdint>

// The private state: the file's first 54 bytes as read. The decoder parses them again.
struct BmpState {
    uint8_t bytes[54];
};

// The fields of those 54 bytes (all little-endian in the file).
struct BmpFields {
    bool hasMagic;  // "BM"
    uint32_t fileSize;
    uint32_t pixelOffset;
    uint32_t infoHeaderSize;
    int32_t width;
    int32_t height;  // negative: rows stored from the top down
    uint16_t bitsPerPixel;
    uint32_t compression;

    static BmpFields parse(const BmpState& state);
};

// Where the pixels of an accepted file lie.
struct BmpLayout {
    int64_t width;
    int64_t rows;
    int64_t bytesPerPixel;
    int64_t rowStride;  // a stored row with its padding to a multiple of 4 bytes
    int64_t pixelOffset;
    bool topDown;
};

// The answer of a check: rSuccessful, or a refusal code with its error text.
struct BmpVerdict {
    int code;
    const char* error;

    bool accepted() const;
};

// Is this a bitmap whose header fields can be read at all?
BmpVerdict identifyBmp(const BmpFields& fields);
// Can this plug-in decode it from the reader's data? Fills the layout when it can.
BmpVerdict acceptBmp(const BmpFields& fields, const _ImageMemReader& reader, BmpLayout& layout);

int loadBmpHeader(_ImageMemReader& reader, _ImageHeader& header, void* state);
int decodeBmp8(_ImageMemReader& reader, _ImageBuffer& image, const void* state);
