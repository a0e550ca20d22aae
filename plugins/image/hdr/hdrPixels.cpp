#include "hdrPixels.h"

#include <cmath>

float hdrChannelValue(uint8_t mantissa, uint8_t exponent, float inverseGamma) {
    // 2^(e − 136) is a power of two that single precision holds exactly, subnormal ones
    // included, and so is its product with an 8-bit mantissa.
    const float linear = float(mantissa) * std::ldexp(1.0f, int(exponent) - 136);
    // The power 1 leaves every value as it is; the usual linear file skips the slow call.
    return inverseGamma == 1.0f ? linear : std::pow(linear, inverseGamma);
}

uint8_t hdrChannelByte(float value) {
    if (!(value > 0.0f)) return 0;
    if (value >= 1.0f) return 255;
    return uint8_t(value * 255.0f);
}
