// The bitmap plug-in's row conversions. A step takes sixteen pixels (48 or 64 stored bytes,
// loaded as three or four vectors) and stores four vectors of pixel words; the pixels before
// the first aligned store and a row's last pixels, fewer than sixteen, go one by one.

#include "bmpRows.h"

#include "imageRecords.h"

#include <immintrin.h>

namespace {

constexpr int64_t step = 16;

// Pixels `from` to end − 1 (at most sixteen), red, green and blue from the bytes 2, 1 and 0
// of each stored one, alpha from byte 3 at 32 bits, 0 at 24.
template <int bytesPerPixel>
void oneByOne(const uint8_t* stored, PixelStores& out, int64_t from, int64_t end) {
    uint32_t words[step];
    for (int64_t x = from; x < end; ++x) {
        const uint8_t* pixel = stored + bytesPerPixel * x;
        words[x - from] = rgbaWord(pixel[2], pixel[1], pixel[0], bytesPerPixel == 4 ? pixel[3] : 0);
    }
    out.storeBytes(4 * from, words, 4 * (end - from));
}

// A row: sixteen pixels a step where the stores are aligned (sixteen(in, at): the step's
// stored bytes, the byte offset of its words), the others one by one.
template <int bytesPerPixel, typename Sixteen>
void convertRow(const uint8_t* stored, PixelStores& out, int64_t width, Sixteen&& sixteen) {
    out.storeWordsBySixteen(
        width, [&](int64_t x) { sixteen(stored + bytesPerPixel * x, 4 * x); },
        [&](int64_t from, int64_t end) { oneByOne<bytesPerPixel>(stored, out, from, end); });
}

__m128i load(const uint8_t* bytes) {
    return __m128i(loadPixelVector(bytes));
}

// Four words of blue, green, red and a fourth byte as red, green, blue and that byte: the
// first and third bytes of each word trade places (a 16-bit rotation of them alone).
__m128i redFirst(__m128i stored) {
    const __m128i blueRed = _mm_and_si128(stored, _mm_set1_epi32(0x00FF00FF));
    const __m128i rotated = _mm_shufflehi_epi16(_mm_shufflelo_epi16(blueRed, 0xB1), 0xB1);
    return _mm_or_si128(_mm_and_si128(stored, _mm_set1_epi32(int(0xFF00FF00u))), rotated);
}

// Four 3-byte pixels in the low 12 bytes of a vector, each moved into a word of its own
// with a fourth byte of 0: two pixels into each 64-bit half, the second one shifted up a byte.
__m128i spread24(__m128i pixels) {
    const __m128i pairs = _mm_unpacklo_epi64(pixels, _mm_srli_si128(pixels, 6));
    return _mm_or_si128(_mm_and_si128(pairs, _mm_set1_epi64x(0xFFFFFF)),
                        _mm_and_si128(_mm_slli_epi64(pairs, 8), _mm_set1_epi64x(0xFFFFFF00000000)));
}

void bmpWordsOf24Sse2(const uint8_t* stored, PixelStores& out, int64_t width) {
    convertRow<3>(stored, out, width, [&](const uint8_t* in, int64_t at) {
        const __m128i a = load(in), b = load(in + 16), c = load(in + 32);
        out.storeVector(at, PixelVector(redFirst(spread24(a))));
        out.storeVector(at + 16, PixelVector(redFirst(spread24(_mm_or_si128(_mm_srli_si128(a, 12), _mm_slli_si128(b, 4))))));
        out.storeVector(at + 32, PixelVector(redFirst(spread24(_mm_or_si128(_mm_srli_si128(b, 8), _mm_slli_si128(c, 8))))));
        out.storeVector(at + 48, PixelVector(redFirst(spread24(_mm_srli_si128(c, 4)))));
    });
}

KQ_TARGET_SSSE3 void bmpWordsOf24Ssse3(const uint8_t* stored, PixelStores& out, int64_t width) {
    // Four pixels from the low 12 bytes of a vector, red first, the fourth byte 0 (index -1).
    const __m128i order = _mm_setr_epi8(2, 1, 0, -1, 5, 4, 3, -1, 8, 7, 6, -1, 11, 10, 9, -1);
    convertRow<3>(stored, out, width, [&](const uint8_t* in, int64_t at) KQ_TARGET_SSSE3 {
        const __m128i a = load(in), b = load(in + 16), c = load(in + 32);
        out.storeVector(at, PixelVector(_mm_shuffle_epi8(a, order)));
        out.storeVector(at + 16, PixelVector(_mm_shuffle_epi8(_mm_alignr_epi8(b, a, 12), order)));
        out.storeVector(at + 32, PixelVector(_mm_shuffle_epi8(_mm_alignr_epi8(c, b, 8), order)));
        out.storeVector(at + 48, PixelVector(_mm_shuffle_epi8(_mm_srli_si128(c, 4), order)));
    });
}

}  // namespace

constinit const VectorPath<BmpRowConversion> bmpWordsOf24Paths[2] = {
    {"Ssse3Of24", bmpWordsOf24Ssse3, InstructionSet::ssse3},
    {"Sse2Of24", bmpWordsOf24Sse2, std::nullopt},
};

void bmpWordsOf32(const uint8_t* stored, PixelStores& out, int64_t width) {
    convertRow<4>(stored, out, width, [&](const uint8_t* in, int64_t at) {
        for (int64_t k = 0; k < step; k += 4) out.storeVector(at + 4 * k, PixelVector(redFirst(load(in + 4 * k))));
    });
}
