#pragma once
// Stored bitmap pixels (blue, green, red and, at 32 bits, a fourth byte) into pixel words
// (red, green, blue, alpha in memory order; 24-bit pixels get alpha 0), stored from out's
// byte 0 on. Each conversion reads exactly `width` pixels' bytes and none past them: a
// row's last pixel may end the data.

#include "pixelVectors.h"

#include <cstdint>

using BmpRowConversion = void (*)(const uint8_t* stored, PixelStores& out, int64_t width);

// 24 bits, sixteen pixels a step. Two ways, widest first: with SSSE3 byte shuffles, and
// with SSE2 shifts and masks on any x86-64.
extern const VectorPath<BmpRowConversion> bmpWordsOf24Paths[2];

// 32 bits, the fourth byte as alpha, sixteen pixels a step with SSE2.
void bmpWordsOf32(const uint8_t* stored, PixelStores& out, int64_t width);
