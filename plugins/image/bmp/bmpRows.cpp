// The bitmap plug-in's row conversions. A step takes sixteen pixels (48 or 64 stored bytes,
// loaded as three or four vectors) and writes four vectors of pixel words; a row's last
// pixels, fewer than sixteen, go one by one.

#include "bmpRows.h"

#include "imageRecords.h"

#include <emmintrin.h>
#include <tmmintrin.h>

namespace {

constexpr int64_t step = 16;

void wordsOf24OneByOne(const uint8_t* stored, uint32_t* words, int64_t count) {
    for (int64_t x = 0; x < count; ++x, stored += 3) words[x] = rgbaWord(stored[2], stored[1], stored[0], 0);
}

void wordsOf32OneByOne(const uint8_t* stored, uint32_t* words, int64_t count) {
    for (int64_t x = 0; x < count; ++x, stored += 4) words[x] = rgbaWord(stored[2], stored[1], stored[0], stored[3]);
}

__m128i load(const uint8_t* bytes) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes));
}

void store(uint32_t* words, __m128i v) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(words), v);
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

}  // namespace

void bmpWordsOf24Sse2(const uint8_t* stored, uint32_t* words, int64_t width) {
    int64_t x = 0;
    for (; x + step <= width; x += step) {
        const uint8_t* in = stored + 3 * x;
        const __m128i a = load(in), b = load(in + 16), c = load(in + 32);
        store(words + x, redFirst(spread24(a)));
        store(words + x + 4, redFirst(spread24(_mm_or_si128(_mm_srli_si128(a, 12), _mm_slli_si128(b, 4)))));
        store(words + x + 8, redFirst(spread24(_mm_or_si128(_mm_srli_si128(b, 8), _mm_slli_si128(c, 8)))));
        store(words + x + 12, redFirst(spread24(_mm_srli_si128(c, 4))));
    }
    wordsOf24OneByOne(stored + 3 * x, words + x, width - x);
}

__attribute__((target("ssse3"))) void bmpWordsOf24Ssse3(const uint8_t* stored, uint32_t* words, int64_t width) {
    // Four pixels from the low 12 bytes of a vector, red first, the fourth byte 0 (index -1).
    const __m128i order = _mm_setr_epi8(2, 1, 0, -1, 5, 4, 3, -1, 8, 7, 6, -1, 11, 10, 9, -1);
    int64_t x = 0;
    for (; x + step <= width; x += step) {
        const uint8_t* in = stored + 3 * x;
        const __m128i a = load(in), b = load(in + 16), c = load(in + 32);
        store(words + x, _mm_shuffle_epi8(a, order));
        store(words + x + 4, _mm_shuffle_epi8(_mm_alignr_epi8(b, a, 12), order));
        store(words + x + 8, _mm_shuffle_epi8(_mm_alignr_epi8(c, b, 8), order));
        store(words + x + 12, _mm_shuffle_epi8(_mm_srli_si128(c, 4), order));
    }
    wordsOf24OneByOne(stored + 3 * x, words + x, width - x);
}

BmpRowConversion bmpWordsOf24() {
    return __builtin_cpu_supports("ssse3") ? bmpWordsOf24Ssse3 : bmpWordsOf24Sse2;
}

void bmpWordsOf32(const uint8_t* stored, uint32_t* words, int64_t width) {
    int64_t x = 0;
    for (; x + step <= width; x += step)
        for (int64_t k = 0; k < step; k += 4) store(words + x + k, redFirst(load(stored + 4 * (x + k))));
    wordsOf32OneByOne(stored + 4 * x, words + x, width - x);
}
