#pragma once
// The channel values of RGBE pixels: mantissa m under exponent e is (m / 256) · 2^(e − 128),
// raised to 1/gamma. An exponent of 0 makes the whole pixel black.

#include "pixelStores.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>

float hdrChannelValue(uint8_t mantissa, uint8_t exponent, float inverseGamma);
// 0 for values up to 0 and for what is not a number, 255 from 1.0 up, else value · 255
// truncated.
uint8_t hdrChannelByte(float value);

// hdrChannelByte(hdrChannelValue(m, exponent, 1)) of sixteen mantissas m at once, the
// exponent not 0. The value m · 2^(e − 136) times 255 is exact in single precision (8 bits
// of mantissa times 255), so the byte is the integer part of m · 255 · 2^(e − 136), at
// most 255:
//   e up to 128: (m − 1) >> (128 − e) for m from 1 on (m · 255 / 256 lies between m − 1
//                and m), 0 for m = 0;
//   e from 129 to 135: min(m · 2^(e − 128), 256) − 1 for m from 1 on, 0 for m = 0;
//   e from 136 on: 255 for m from 1 on, 0 for m = 0.
inline PixelVector hdrGammaOneBytes(PixelVector mantissas, uint8_t exponent) {
    using Pairs = uint16_t __attribute__((vector_size(16)));
    const PixelVector present = PixelVector(mantissas != 0);  // all ones where m >= 1
    if (exponent >= 136) return present;
    if (exponent <= 128) {
        const int shift = 128 - exponent;
        if (shift >= 8) return PixelVector{};
        return PixelVector(mantissas + present) >> shift;  // m − 1 where m >= 1
    }
    const int shift = exponent - 128;
    const PixelVector zero{};
    const auto widened = [&](Pairs pairs) {
        pairs <<= shift;
        pairs = pairs > 256 ? Pairs{} + 256 : pairs;
        return pairs + Pairs(pairs != 0);  // minus 1 where not 0
    };
    const Pairs low = widened(Pairs(__builtin_shufflevector(mantissas, zero, 0, 16, 1, 17, 2, 18, 3, 19, 4, 20, 5,
                                                            21, 6, 22, 7, 23)));
    const Pairs high = widened(Pairs(__builtin_shufflevector(mantissas, zero, 8, 24, 9, 25, 10, 26, 11, 27, 12, 28,
                                                             13, 29, 14, 30, 15, 31)));
    return __builtin_shufflevector(PixelVector(low), PixelVector(high), 0, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 22, 24,
                                   26, 28, 30);
}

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
