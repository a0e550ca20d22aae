#pragma once
// The channel values of RGBE pixels: mantissa m under exponent e is (m / 256) · 2^(e − 128),
// raised to 1/gamma. An exponent of 0 makes the whole pixel black.

#include "pixelVectors.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>

float hdrChannelValue(uint8_t mantissa, uint8_t exponent, float inverseGamma);
// 0 for values up to 0 and for what is not a number, 255 from 1.0 up, else value · 255
// truncated.
uint8_t hdrChannelByte(float value);

// Pixel words (hdrChannelByte(hdrChannelValue(m, e, 1)) of red, green and blue, alpha 255;
// all 0 under exponent 0) of the pixels `first` to first + count − 1, count a multiple of
// 16, from four planes, stored at out's byte 4 · first on, sixteen words a step (streamed
// ones must start aligned). Two ways, widest first: with AVX-512, the byte is
// min(255, (m · 255) >> (136 − e)), a shift of each lane by its own amount; with SSE2,
// which lacks that shift, the high half of the 16-bit product of m · 255 and 2^(e − 120).
using HdrGammaOneRow = void (*)(const uint8_t* red, const uint8_t* green, const uint8_t* blue, const uint8_t* exponent,
                                PixelStores& out, size_t first, size_t count);
extern const VectorPath<HdrGammaOneRow> hdrGammaOneRowPaths[2];

// Every mantissa's value under an exponent, worked out the first time that exponent occurs
// (a picture uses few of them, and the power function is slow).
template <typename Channel>
class HdrChannelTable {
public:
    explicit HdrChannelTable(float gamma)
        : inverseGamma_(1.0f / gamma), values_(std::make_unique_for_overwrite<Channel[]>(256 * 256)) {}

    const Channel* forExponent(uint8_t exponent) {
        Channel* values = &values_[size_t(exponent) * 256];
        if (!ready_[exponent]) {
            for (int m = 0; m < 256; ++m) values[m] = convert(hdrChannelValue(uint8_t(m), exponent, inverseGamma_));
            ready_[exponent] = true;
        }
        return values;
    }

private:
    static Channel convert(float value) {
        if constexpr (sizeof(Channel) == 1) return hdrChannelByte(value);
        else return value;
    }

    float inverseGamma_;
    std::unique_ptr<Channel[]> values_;  // filled an exponent at a time
    std::array<bool, 256> ready_{};
};
