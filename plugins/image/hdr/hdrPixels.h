#pragma once
// The channel values of RGBE pixels: mantissa m under exponent e is (m / 256) · 2^(e − 128),
// raised to 1/gamma. An exponent of 0 makes the whole pixel black.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>

float hdrChannelValue(uint8_t mantissa, uint8_t exponent, float inverseGamma);
// 0 for values up to 0 and for what is not a number, 255 from 1.0 up, else value · 255
// truncated.
uint8_t hdrChannelByte(float value);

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
