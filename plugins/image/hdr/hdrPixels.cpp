#include "hdrPixels.h"

#include <cmath>
#include <cstring>
#include <immintrin.h>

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

namespace {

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

void hdrGammaOneRowSse2(const uint8_t* red, const uint8_t* green, const uint8_t* blue, const uint8_t* exponent,
                        PixelStores& out, size_t first, size_t count) {
    for (size_t x = first; x + 16 <= first + count; x += 16) {
        const PixelVector exponents = loadPixelVector(exponent + x);
        const HdrGammaOneBytes bytesOf(exponents);
        const PixelVector alpha = ~PixelVector(exponents == 0);  // black pixels: all four bytes 0
        const auto quads = interleaveSixteen(bytesOf(loadPixelVector(red + x)), bytesOf(loadPixelVector(green + x)),
                                             bytesOf(loadPixelVector(blue + x)), alpha);
        for (int k = 0; k < 4; ++k) out.storeVector(int64_t(4 * x) + 16 * k, quads[size_t(k)]);
    }
}

// GCC 12's AVX-512 headers fill unused lanes from an uninitialized vector and warn about it.
#pragma GCC diagnostic push
#if !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

// Sixteen bytes as the low bytes of sixteen 32-bit lanes.
KQ_TARGET_AVX512F inline __m512i avx512Lanes(const uint8_t* bytes) {
    return _mm512_cvtepu8_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes)));
}

// min(255, (m · 255) >> shift) of sixteen mantissas; shifts past 31 give 0.
KQ_TARGET_AVX512F inline __m512i avx512ChannelBytes(const uint8_t* mantissas, __m512i shift) {
    const __m512i m = avx512Lanes(mantissas);
    return _mm512_min_epu32(_mm512_srlv_epi32(_mm512_sub_epi32(_mm512_slli_epi32(m, 8), m), shift),
                            _mm512_set1_epi32(255));
}

KQ_TARGET_AVX512F void hdrGammaOneRowAvx512(const uint8_t* red, const uint8_t* green, const uint8_t* blue,
                                            const uint8_t* exponent, PixelStores& out, size_t first, size_t count) {
    for (size_t x = first; x + 16 <= first + count; x += 16) {
        const __m512i e = avx512Lanes(exponent + x);
        // 136 − e, at least 0; exponent 0 shifts every bit out.
        const __m512i shift = _mm512_max_epi32(_mm512_sub_epi32(_mm512_set1_epi32(136), e), _mm512_setzero_si512());
        const __m512i alpha =
            _mm512_maskz_mov_epi32(_mm512_test_epi32_mask(e, e), _mm512_set1_epi32(int(0xFF000000u)));
        const __m512i rg = _mm512_or_si512(avx512ChannelBytes(red + x, shift),
                                           _mm512_slli_epi32(avx512ChannelBytes(green + x, shift), 8));
        const __m512i ba = _mm512_or_si512(_mm512_slli_epi32(avx512ChannelBytes(blue + x, shift), 16), alpha);
        const __m512i words = _mm512_or_si512(rg, ba);
        out.storeVector(int64_t(4 * x), PixelVector(_mm512_castsi512_si128(words)));
        out.storeVector(int64_t(4 * x) + 16, PixelVector(_mm512_extracti32x4_epi32(words, 1)));
        out.storeVector(int64_t(4 * x) + 32, PixelVector(_mm512_extracti32x4_epi32(words, 2)));
        out.storeVector(int64_t(4 * x) + 48, PixelVector(_mm512_extracti32x4_epi32(words, 3)));
    }
}

#pragma GCC diagnostic pop

}  // namespace

constinit const VectorPath<HdrGammaOneRow> hdrGammaOneRowPaths[2] = {
    {"AVX-512", hdrGammaOneRowAvx512, InstructionSet::avx512f},
    {"SSE2", hdrGammaOneRowSse2, std::nullopt},
};
