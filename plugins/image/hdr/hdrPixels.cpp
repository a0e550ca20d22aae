#include "hdrPixels.h"

#include "imageRecords.h"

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

namespace {

// GCC 12's AVX-512 headers fill unused lanes from an uninitialized vector and warn about it.
#pragma GCC diagnostic push
#if !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

// Sixteen bytes as the low bytes of sixteen 32-bit lanes.
[[gnu::target("avx512f")]] inline __m512i avx512Lanes(const uint8_t* bytes) {
    return _mm512_cvtepu8_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes)));
}

// min(255, (m · 255) >> shift) of sixteen mantissas; shifts past 31 give 0.
[[gnu::target("avx512f")]] inline __m512i avx512ChannelBytes(const uint8_t* mantissas, __m512i shift) {
    const __m512i m = avx512Lanes(mantissas);
    return _mm512_min_epu32(_mm512_srlv_epi32(_mm512_sub_epi32(_mm512_slli_epi32(m, 8), m), shift),
                            _mm512_set1_epi32(255));
}

}  // namespace

[[gnu::target("avx512f")]] void hdrGammaOneRowAvx512(const uint8_t* red, const uint8_t* green, const uint8_t* blue,
                                                      const uint8_t* exponent, PixelStores& out, size_t first,
                                                      size_t count) {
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

bool hdrHasAvx512() { return __builtin_cpu_supports("avx512f"); }

HdrGammaOneRow hdrGammaOneRow() { return hdrHasAvx512() ? hdrGammaOneRowAvx512 : hdrGammaOneRowSse2; }
