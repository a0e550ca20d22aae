#pragma once
// Radiance RGBE images: a text header, then pixels of red, green and blue mantissas with
// a shared exponent, flat or in run-length coded scanlines.

#include "imageRecords.h"

#include <cstdint>

// The private state: what the loader read and what it answered. The host's block need not
// be aligned beyond 4 bytes, like its records.
struct HdrState {
    int32_t loadResult;  // the decoders refuse a file the loader refused
    uint16_t width;
    uint16_t height;
    float gamma;  // 1.0 unless the header names one
};
static_assert(alignof(HdrState) <= 4);

enum class HdrEncoding { flat, runLength };

// Scanlines are run-length coded when the width allows it and the first one, at
// `firstScanline`, starts with 2, 2 and the high byte of a width below 32768; otherwise
// the pixels are flat, 4 bytes each.
HdrEncoding hdrEncoding(int64_t width, const _ImageMemReader& reader, int64_t firstScanline);

// Can the data from `offset` on hold the image? Flat data must hold every pixel, coded
// data at least the shortest coding of every row.
bool hdrDataHolds(HdrEncoding encoding, int64_t width, int64_t height, const _ImageMemReader& reader, int64_t offset);

int loadHdrHeader(_ImageMemReader& reader, _ImageHeader& header, void* state);
int decodeHdr8(_ImageMemReader& reader, _ImageBuffer& image, const void* state);
int decodeHdrFloat(_ImageMemReader& reader, _ImageBuffer& image, const void* state);
