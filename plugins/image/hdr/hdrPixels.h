#pragma once
// The channel values of RGBE pixels: mantissa m under exponent e is (m / 256) · 2^(e − 128),
// raised to 1/gamma. An exponent of 0 makes the whole pixel black.

#include "pixelStores.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <emmintrin.h>

float hdrChannelValue(uint8_t mantissa, uint8_t exponent, float inverseGamma);
// 0 for values up to 0 and for what is not a number, 255 from 1.0 up, else value · 255
// truncated.
uint8_t hdrChannelByte(float value);

// hdrChannelByte(hdrChannelValue(m, e, 1)) of sixteen pixels at once, each under its own
// exponent e. The value m · 2^(e − 136) times 255 is exact in single precision (8 bits of
// mantissa times 255), so the byte is the integer part of m · 255 · 2^(e − 136), at most 255:
//   e up to 135: the high half of the 16-bit product of m · 255 and 2^(e − 120) (taken as
//                2^0 for e up to 120: the byte is 0 there, exponent 0 included), capped
//                at 255;
//   e from 136 on: 255 for m from 1 on, 0 for m = 0.
// Every lane has its own multiplier, so neighbours with different exponents cost no more
// than neighbours sharing one. Written with SSE2 (every x86-64 has it): the 16-bit high
// product and the saturating pack have no portable spelling the compiler turns into one
// instruction.
class HdrGammaOneBytes {
public:
    explicit HdrGammaOneBytes(PixelVector exponentBytes) {
        const __m128i exponents = __m128i(exponentBytes), zero = _mm_setzero_si128();
        const __m128i clamped =
            _mm_min_epu8(_mm_max_epu8(exponents, _mm_set1_epi8(char(120))), _mm_set1_epi8(char(135)));
        // 2^(e − 120) as the float whose exponent field is e − 120 + 127, converted: each lane
        // shifts by its own amount, which no SSE2 shift does. It is 1 to 32,768, one past the
        // signed range the pack keeps, so it is packed less 32,768 and the wrap put back.
        const __m128i biased = _mm_add_epi8(clamped, _mm_set1_epi8(7));
        const auto power = [&](__m128i words, bool high) {
            const __m128i ints = high ? _mm_unpackhi_epi16(words, zero) : _mm_unpacklo_epi16(words, zero);
            return _mm_sub_epi32(_mm_cvttps_epi32(_mm_castsi128_ps(_mm_slli_epi32(ints, 23))), _mm_set1_epi32(32768));
        };
        for (int half = 0; half < 2; ++half) {
            const __m128i words = half ? _mm_unpackhi_epi8(biased, zero) : _mm_unpacklo_epi8(biased, zero);
            multipliers_[half] =
                _mm_add_epi16(_mm_packs_epi32(power(words, false), power(words, true)), _mm_set1_epi16(-32768));
        }
        saturated_ = _mm_cmpeq_epi8(_mm_max_epu8(exponents, _mm_set1_epi8(char(136))), exponents);
    }

    PixelVector operator()(PixelVector mantissaBytes) const {
        const __m128i mantissas = __m128i(mantissaBytes), zero = _mm_setzero_si128();
        const auto scaled = [&](__m128i words, __m128i multiplier) {
            return _mm_mulhi_epu16(_mm_mullo_epi16(words, _mm_set1_epi16(255)), multiplier);
        };
        // Products under e = 135 reach 32,512: the signed pack caps them at 255.
        const __m128i bytes = _mm_packus_epi16(scaled(_mm_unpacklo_epi8(mantissas, zero), multipliers_[0]),
                                               scaled(_mm_unpackhi_epi8(mantissas, zero), multipliers_[1]));
        return PixelVector(_mm_or_si128(bytes, _mm_andnot_si128(_mm_cmpeq_epi8(mantissas, zero), saturated_)));
    }

private:
    __m128i multipliers_[2];  // 2^(e − 120) of the low and the high eight lanes
    __m128i saturated_;       // all ones where e >= 136
};

// Pixel words (hdrChannelByte(hdrChannelValue(m, e, 1)) of red, green and blue, alpha 255;
// all 0 under exponent 0) of the pixels `first` to first + count − 1, count a multiple of
// 16, from four planes, stored at out's byte 4 · first on, sixteen words a step (streamed
// ones must start aligned). The SSE2 path works as HdrGammaOneBytes; the AVX-512 one takes
// the byte as min(255, (m · 255) >> (136 − e)), a shift of each lane by its own amount,
// which SSE2 lacks. Both are named for the tests; hdrGammaOneRow picks the widest the
// processor has.
using HdrGammaOneRow = void (*)(const uint8_t* red, const uint8_t* green, const uint8_t* blue, const uint8_t* exponent,
                                PixelStores& out, size_t first, size_t count);
void hdrGammaOneRowSse2(const uint8_t* red, const uint8_t* green, const uint8_t* blue, const uint8_t* exponent,
                        PixelStores& out, size_t first, size_t count);
void hdrGammaOneRowAvx512(const uint8_t* red, const uint8_t* green, const uint8_t* blue, const uint8_t* exponent,
                          PixelStores& out, size_t first, size_t count);
bool hdrHasAvx512();
HdrGammaOneRow hdrGammaOneRow();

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
