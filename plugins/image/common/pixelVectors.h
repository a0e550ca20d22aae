#pragma once
// The image plug-ins' vector helpers, and how code for a wider instruction set is chosen.
// The plug-ins are built for baseline x86-64, which always has SSE2 (a build for another
// processor stops when it is configured); code for a wider set is compiled with its
// KQ_TARGET_ attribute and run only where processorHas says the processor has the set,
// the widest of a conversion's ways (VectorPath) picked by widestPath. Arithmetic of a
// format's own (Radiance's exponents, a bitmap's byte order) stays in its code, its ways
// chosen the same way.
//
//   instruction sets   InstructionSet, processorHas, KQ_TARGET_*, VectorPath, widestPath
//   sixteen bytes      PixelVector, loadPixelVector, hasByteBelow
//   four floats        FloatVector, IntVector, floatsOf, intsOf, powersOfTwo
//   pixel buffer       PixelStores (streamed stores into a large buffer)
//   pixel words        interleaveSixteen, interleaveFour, interleaveRgba, interleaveRgbaStaged
//   run-length groups  CopiedRunChunks, BlendedRunChunks (runStreams.h writes with them)

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>

#include <immintrin.h>

// ---- Instruction sets

// The sets beyond x86-64's baseline that code is compiled for.
enum class InstructionSet { ssse3, avx2, avx512f };

// Whether this processor has the set; the processor is asked once.
inline bool processorHas(InstructionSet set) {
    static const std::array<bool, 3> has = {__builtin_cpu_supports("ssse3") != 0, __builtin_cpu_supports("avx2") != 0,
                                            __builtin_cpu_supports("avx512f") != 0};
    return has[size_t(set)];
}

// Compiles a function, or a lambda (after its parameters), for the set.
#define KQ_TARGET_SSSE3 __attribute__((target("ssse3")))
#define KQ_TARGET_AVX2 __attribute__((target("avx2")))
#define KQ_TARGET_AVX512F __attribute__((target("avx512f")))

// One way of running a conversion, and the set it is compiled for (none: any x86-64). A
// conversion's ways form a table, the widest first and one for any x86-64 last: decoders
// run the widest the processor has, tests call each it has. A table is `constinit`: tests
// list its ways before any code runs.
template <class Function>
struct VectorPath {
    const char* name;
    Function run;
    std::optional<InstructionSet> needs;

    bool available() const { return !needs || processorHas(*needs); }
};

template <class Function, size_t N>
Function widestPath(const VectorPath<Function> (&paths)[N]) {
    for (size_t i = 0; i + 1 < N; ++i)
        if (paths[i].available()) return paths[i].run;
    return paths[N - 1].run;
}

// ---- Sixteen bytes

using PixelVector = uint8_t __attribute__((vector_size(16)));

inline PixelVector loadPixelVector(const uint8_t* bytes) {
    PixelVector v;
    std::memcpy(&v, bytes, sizeof v);
    return v;
}

// Whether any of the sixteen bytes is below `bound`.
inline bool hasByteBelow(PixelVector bytes, uint8_t bound) {
    const PixelVector below = PixelVector(bytes < bound);  // 0xFF where below
    uint64_t halves[2];
    std::memcpy(halves, &below, sizeof halves);
    return (halves[0] | halves[1]) != 0;
}

// ---- Four floats

using FloatVector = float __attribute__((vector_size(16)));
using IntVector = int32_t __attribute__((vector_size(16)));

namespace pixelVectorDetail {
using FourBytes = uint8_t __attribute__((vector_size(4)));

inline FourBytes fourBytes(const uint8_t* bytes) {
    FourBytes quad;
    std::memcpy(&quad, bytes, sizeof quad);
    return quad;
}
}  // namespace pixelVectorDetail

// Four bytes as four numbers.
inline FloatVector floatsOf(const uint8_t* bytes) {
    return __builtin_convertvector(pixelVectorDetail::fourBytes(bytes), FloatVector);
}
inline IntVector intsOf(const uint8_t* bytes) {
    return __builtin_convertvector(pixelVectorDetail::fourBytes(bytes), IntVector);
}

// 2^k in each lane, k from -126 to 127: the normal float whose exponent field says so.
inline FloatVector powersOfTwo(IntVector k) {
    return FloatVector((k + 127) << 23);
}

// ---- The pixel buffer

// Pixel buffers from this size on are streamed.
inline constexpr int64_t streamedImageBytes = int64_t(16) << 20;

// Stores into the host's pixel buffer. A large image is written with streaming stores:
// they go to memory without first reading each line of it into the caches, as an ordinary
// store does, which gains nothing when the buffer is larger than the caches.
class PixelStores {
public:
    // Streams the stores to `out` onwards when asked and the buffer holds its words at
    // their natural places.
    PixelStores(uint8_t* out, bool stream) : out_(out), stream_(stream && reinterpret_cast<uintptr_t>(out) % 4 == 0) {}
    // Streamed stores are ordered with the stores after them, as ordinary ones are.
    ~PixelStores() {
        if (stream_) _mm_sfence();
    }
    PixelStores(const PixelStores&) = delete;
    PixelStores& operator=(const PixelStores&) = delete;

    // Bytes that ordinary stores write first, so that the vectors after them are aligned
    // (a multiple of 4).
    int64_t leadingBytes() const { return stream_ ? int64_t(-reinterpret_cast<uintptr_t>(out_) & 15) : 0; }

    // 16 bytes at byte `offset` from `out`; streamed ones must be 16-byte aligned.
    void storeVector(int64_t offset, PixelVector v) {
        if (stream_) {
            _mm_stream_si128(reinterpret_cast<__m128i*>(out_ + offset), __m128i(v));
            return;
        }
        std::memcpy(out_ + offset, &v, sizeof v);
    }

    void storeBytes(int64_t offset, const void* bytes, int64_t count) {
        std::memcpy(out_ + offset, bytes, size_t(count));
    }

    // Copies `count` bytes to `out`.
    void copy(const uint8_t* in, int64_t count) {
        if (!stream_) {
            std::memcpy(out_, in, size_t(count));
            return;
        }
        int64_t done = std::min(leadingBytes(), count);
        storeBytes(0, in, done);
        for (; done + 16 <= count; done += 16) storeVector(done, loadPixelVector(in + done));
        storeBytes(done, in + done, count - done);
    }

    // Stores count pixel words sixteen at a time where the stores are aligned:
    // sixteen(x) the sixteen from pixel x on, fewer(from, end) the pixels before the first
    // aligned step and after the last whole one.
    template <class Sixteen, class Fewer>
    void storeWordsBySixteen(int64_t count, Sixteen&& sixteen, Fewer&& fewer) const {
        int64_t x = std::min(leadingBytes() / 4, count);
        if (x > 0) fewer(0, x);
        for (; x + 16 <= count; x += 16) sixteen(x);
        if (x < count) fewer(x, count);
    }

private:
    uint8_t* out_;
    bool stream_;
};

// ---- Pixel words from rows of channels

// Sixteen pixel words (red, green, blue, alpha in memory order) from sixteen bytes of each
// channel, by byte and word shuffles (two unpacks each).
inline std::array<PixelVector, 4> interleaveSixteen(PixelVector r, PixelVector g, PixelVector b, PixelVector a) {
    using Pairs = uint16_t __attribute__((vector_size(16)));
    const auto rg0 = Pairs(__builtin_shufflevector(r, g, 0, 16, 1, 17, 2, 18, 3, 19, 4, 20, 5, 21, 6, 22, 7, 23));
    const auto rg1 = Pairs(__builtin_shufflevector(r, g, 8, 24, 9, 25, 10, 26, 11, 27, 12, 28, 13, 29, 14, 30, 15, 31));
    const auto ba0 = Pairs(__builtin_shufflevector(b, a, 0, 16, 1, 17, 2, 18, 3, 19, 4, 20, 5, 21, 6, 22, 7, 23));
    const auto ba1 = Pairs(__builtin_shufflevector(b, a, 8, 24, 9, 25, 10, 26, 11, 27, 12, 28, 13, 29, 14, 30, 15, 31));
    return {PixelVector(__builtin_shufflevector(rg0, ba0, 0, 8, 1, 9, 2, 10, 3, 11)),
            PixelVector(__builtin_shufflevector(rg0, ba0, 4, 12, 5, 13, 6, 14, 7, 15)),
            PixelVector(__builtin_shufflevector(rg1, ba1, 0, 8, 1, 9, 2, 10, 3, 11)),
            PixelVector(__builtin_shufflevector(rg1, ba1, 4, 12, 5, 13, 6, 14, 7, 15))};
}

inline std::array<PixelVector, 4> interleaveSixteen(const uint8_t* red, const uint8_t* green, const uint8_t* blue,
                                                    const uint8_t* alpha) {
    return interleaveSixteen(loadPixelVector(red), loadPixelVector(green), loadPixelVector(blue),
                             loadPixelVector(alpha));
}

// Four pixels of four floats (red, green, blue, alpha) from four values of each channel.
inline std::array<FloatVector, 4> interleaveFour(FloatVector r, FloatVector g, FloatVector b, FloatVector a) {
    const FloatVector rgLow = __builtin_shufflevector(r, g, 0, 4, 1, 5), rgHigh = __builtin_shufflevector(r, g, 2, 6, 3, 7);
    const FloatVector baLow = __builtin_shufflevector(b, a, 0, 4, 1, 5), baHigh = __builtin_shufflevector(b, a, 2, 6, 3, 7);
    return {__builtin_shufflevector(rgLow, baLow, 0, 1, 4, 5), __builtin_shufflevector(rgLow, baLow, 2, 3, 6, 7),
            __builtin_shufflevector(rgHigh, baHigh, 0, 1, 4, 5), __builtin_shufflevector(rgHigh, baHigh, 2, 3, 6, 7)};
}

// Pixel words from four rows of channel bytes, sixteen at a time; fewer (before the
// stores are aligned, at the end) through a padded copy.
inline void interleaveRgba(PixelStores& out, const uint8_t* red, const uint8_t* green, const uint8_t* blue,
                           const uint8_t* alpha, int64_t count) {
    const uint8_t* const rows[4] = {red, green, blue, alpha};
    out.storeWordsBySixteen(
        count,
        [&](int64_t x) {
            const auto words = interleaveSixteen(red + x, green + x, blue + x, alpha + x);
            for (int k = 0; k < 4; ++k) out.storeVector(4 * x + 16 * k, words[size_t(k)]);
        },
        [&](int64_t from, int64_t end) {
            uint8_t channels[4][16] = {};
            for (int c = 0; c < 4; ++c) std::memcpy(channels[c], rows[c] + from, size_t(end - from));
            const auto words = interleaveSixteen(channels[0], channels[1], channels[2], channels[3]);
            out.storeBytes(4 * from, words.data(), 4 * (end - from));
        });
}

// Pixel words interleaved a block at a time in a block the caches hold, each block then
// copied into the pixel buffer: memcpy copies blocks of this size with the processor's
// string copy where that is fast, which writes whole lines without reading them first.
// Streaming stores do that too, but into a new buffer's pages, which the system has just
// cleared into the caches, they first push those lines out to memory: a decode into a
// fresh buffer paid more for that than for the decode itself.
inline constexpr int64_t stagedPixels = 4096;

inline void interleaveRgbaStaged(uint32_t* words, const uint8_t* red, const uint8_t* green, const uint8_t* blue,
                                 const uint8_t* alpha, int64_t count) {
    alignas(64) uint32_t block[stagedPixels];
    for (int64_t done = 0; done < count; done += stagedPixels) {
        const int64_t n = std::min(stagedPixels, count - done);
        PixelStores out(reinterpret_cast<uint8_t*>(block), false);
        interleaveRgba(out, red + done, green + done, blue + done, alpha + done, n);
        std::memcpy(words + done, block, size_t(n) * sizeof *words);
    }
}

// ---- Run-length groups, in chunks of 32 values

// A group (a run of its first value, or literal values) is written in whole chunks, so
// values past its end may get scratch: write(literal, runMask, row, from, to) writes the
// chunks from value `from` up to `to` of the group whose values start at `literal`;
// runMask is 0xFF for a run, 0 for literal values.
inline constexpr int64_t runChunkValues = 32;

// On any x86-64: each chunk is copied in two 16-byte halves, from the coded values or from
// a table of each value repeated, the source's address picked by the mask (no branch the
// processor would mispredict).
struct CopiedRunChunks {
    struct RepeatedValues {
        alignas(64) uint8_t chunks[256][runChunkValues];
    };
    static constexpr RepeatedValues repeatedValues = [] {
        RepeatedValues table{};
        for (int value = 0; value < 256; ++value)
            for (uint8_t& byte : table.chunks[value]) byte = uint8_t(value);
        return table;
    }();

    static void write(const uint8_t* literal, uint8_t runMask, uint8_t* row, int64_t from, int64_t to) {
        const uintptr_t toRepeated = uintptr_t(repeatedValues.chunks[literal[0]]) - uintptr_t(literal);
        const uintptr_t mask = uintptr_t(int64_t(int8_t(runMask)));
        for (int64_t done = from; done < to; done += runChunkValues) {
            const auto* in = reinterpret_cast<const uint8_t*>(uintptr_t(literal) + ((toRepeated & mask) | (uintptr_t(done) & ~mask)));
            const PixelVector low = loadPixelVector(in), high = loadPixelVector(in + sizeof low);
            std::memcpy(row + done, &low, sizeof low);
            std::memcpy(row + done + sizeof low, &high, sizeof high);
        }
    }
};

// With AVX2: the coded values are read as they are and blended by the mask with the first
// one repeated, a chunk a step (fewer instructions a group than picking the address).
struct BlendedRunChunks {
    KQ_TARGET_AVX2 static void write(const uint8_t* literal, uint8_t runMask, uint8_t* row, int64_t from, int64_t to) {
        const __m256i mask = _mm256_set1_epi8(char(runMask));
        const __m256i repeated = _mm256_broadcastb_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(literal)));
        for (int64_t done = from; done < to; done += runChunkValues) {
            const __m256i values = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(literal + done));
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(row + done), _mm256_blendv_epi8(values, repeated, mask));
        }
    }
};
