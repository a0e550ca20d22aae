#pragma once
// Stored bitmap pixels (blue, green, red and, at 32 bits, a fourth byte) into pixel words
// (red, green, blue, alpha in memory order; 24-bit pixels get alpha 0), stored from out's
// byte 0 on. Each conversion reads exactly `width` pixels' bytes and none past them: a
// row's last pixel may end the data.

#include "pixelStores.h"

#include <cstdint>

using BmpRowConversion = void (*)(const uint8_t* stored, PixelStores& out, int64_t width);

// 24 bits, sixteen pixels a step with SSE2 shifts and masks: any x86-64 processor.
void bmpWordsOf24Sse2(const uint8_t* stored, PixelStores& out, int64_t width);
// 24 bits, sixteen pixels a step with SSSE3 byte shuffles: only where the processor has them.
void bmpWordsOf24Ssse3(const uint8_t* stored, PixelStores& out, int64_t width);
// The 24-bit conversion this processor runs: SSSE3 where it has it, else SSE2.
BmpRowConversion bmpWordsOf24();

// 32 bits, the fourth byte as alpha, sixteen pixels a step with SSE2.
void bmpWordsOf32(const uint8_t* stored, PixelStores& out, int64_t width);
