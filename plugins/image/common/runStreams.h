#pragma once
// Expanding run-length coded rows fast. RLA's channel blocks, Photoshop's PackBits rows and
// Radiance's planes code a row of byte values as groups: a count byte, then one value to
// repeat (a run) or the values themselves (a literal group). The formats differ only in
// how they read a count byte (the Coding below).
//
// Rendered pictures carry grain, so their groups are short and runs and literal groups
// alternate at random. Where a stream has room for the largest group, each group is
// therefore written 32 values at a time, runs and literal groups alike, steered by a mask
// rather than by a branch the processor would mispredict; what a count byte means is looked
// up in a table made from the Coding. Each group's place depends on the count byte before
// it, so a stream is a chain of dependent reads: the rows of several channels are expanded
// side by side, so that their chains run at the same time. Near the end of a row or of its
// coded bytes the format's own careful expansion takes over, with its checks.

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <limits>
#include <span>

#include <immintrin.h>

// One group as its count byte announces it.
struct RunGroup {
    int64_t values;  // how many values it codes; negative: a count the careful expansion judges
    int64_t isRun;   // 1: one value byte follows, repeated; 0: `values` literal bytes follow
};

// Coding: a type with `static RunGroup group(uint8_t count)`, for groups of at most
// runMaxValues values, best written without branches, and `static constexpr int64_t
// firstValues`: how many values of a group are written before the length is looked at
// (a multiple of 32, about the length of most groups: a loop whose length changes from
// group to group costs mispredicted branches).
inline constexpr int64_t runMaxValues = 128;

// One row being expanded: where its coded bytes and its values stand.
struct RunStream {
    const uint8_t* coded;
    const uint8_t* codedEnd;
    uint8_t* row;
    uint8_t* rowEnd;

    RunStream() = default;
    RunStream(std::span<const uint8_t> bytes, uint8_t* values, int64_t width)
        : coded(bytes.data()), codedEnd(bytes.data() + bytes.size()), row(values), rowEnd(values + width) {}

    // How many groups it surely has room for, whatever they hold: each takes at most the
    // count and runMaxValues bytes and writes at most runMaxValues values.
    int64_t groupsWithRoom() const {
        return std::min((codedEnd - coded) / (runMaxValues + 1), (rowEnd - row) / runMaxValues);
    }

    // The coded bytes the careful expansion goes on with.
    std::span<const uint8_t> codedLeft() const { return {coded, size_t(codedEnd - coded)}; }
};

namespace runStreamDetail {

// What the expansion needs of a count byte, looked up rather than worked out: a count to
// judge carefully codes nothing and takes no bytes, so that its stream stands still.
struct GroupStep {
    uint8_t values;
    uint8_t codedBytes;  // the count and the value or values
    uint8_t runMask;     // 0xFF for a run, 0 for a literal group
    uint8_t unused = 0;  // four bytes an entry
};

template <class Coding>
inline const auto groupSteps = [] {
    std::array<GroupStep, 256> steps{};
    for (int count = 0; count < 256; ++count) {
        const RunGroup group = Coding::group(uint8_t(count));
        if (group.values >= 0)
            steps[size_t(count)] = {uint8_t(group.values), uint8_t(1 + (group.isRun ? 1 : group.values)),
                                    uint8_t(group.isRun ? 0xFF : 0)};
    }
    return steps;
}();

// Where the group at `coded` ends: a Coding may work that out itself (`static int64_t
// codedBytes(uint8_t count)`, 0 for a count to judge) in fewer dependent steps than a read
// of its step. That matters: each group's reads wait for it.
template <class Coding>
inline int64_t codedBytesOf(const uint8_t* coded, const GroupStep& step) {
    if constexpr (requires { Coding::codedBytes(uint8_t{}); }) return Coding::codedBytes(*coded);
    else return step.codedBytes;
}

inline constexpr int64_t chunkValues = 32;

// How a group's chunks of 32 values are written, for runs and literal groups alike.
//
// On any x86-64: each chunk is copied in two 16-byte halves, from the coded values or from
// a table of each value repeated, the source's address picked by the mask.
struct CopiedChunks {
    struct RepeatedValues {
        alignas(64) uint8_t chunks[256][chunkValues];
    };
    static constexpr RepeatedValues repeatedValues = [] {
        RepeatedValues table{};
        for (int value = 0; value < 256; ++value)
            for (uint8_t& byte : table.chunks[value]) byte = uint8_t(value);
        return table;
    }();
    using Bytes16 = uint8_t __attribute__((vector_size(16)));

    // The chunks from `from` up to `to` values of the group whose values start at `literal`.
    static void write(const uint8_t* literal, const GroupStep& step, uint8_t* row, int64_t from, int64_t to) {
        const uintptr_t toRepeated = uintptr_t(repeatedValues.chunks[literal[0]]) - uintptr_t(literal);
        const uintptr_t runMask = uintptr_t(int64_t(int8_t(step.runMask)));
        for (int64_t done = from; done < to; done += chunkValues) {
            const auto* in = reinterpret_cast<const uint8_t*>(uintptr_t(literal) + ((toRepeated & runMask) | (uintptr_t(done) & ~runMask)));
            Bytes16 low, high;
            std::memcpy(&low, in, sizeof low);
            std::memcpy(&high, in + sizeof low, sizeof high);
            std::memcpy(row + done, &low, sizeof low);
            std::memcpy(row + done + sizeof low, &high, sizeof high);
        }
    }
};

// With AVX2: the coded values are read as they are and blended by the mask with the first
// one repeated, a chunk a step (fewer instructions a group than picking the address).
struct BlendedChunks {
    __attribute__((target("avx2"))) static void write(const uint8_t* literal, const GroupStep& step, uint8_t* row,
                                                      int64_t from, int64_t to) {
        const __m256i runMask = _mm256_set1_epi8(char(step.runMask));
        const __m256i repeated = _mm256_broadcastb_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(literal)));
        for (int64_t done = from; done < to; done += chunkValues) {
            const __m256i values = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(literal + done));
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(row + done), _mm256_blendv_epi8(values, repeated, runMask));
        }
    }
};

// Writes the group at `coded` into `row`: the first `first` values, then chunks of 32, so
// values past its end may get scratch; moves both pointers on.
template <class Coding, class Chunks>
inline void writeGroup(const uint8_t*& coded, uint8_t*& row) {
    constexpr int64_t first = Coding::firstValues;
    static_assert(first % chunkValues == 0 && first > 0 && first <= runMaxValues);
    const GroupStep& step = groupSteps<Coding>[*coded];
    Chunks::write(coded + 1, step, row, 0, first);
    if (step.values > first) [[unlikely]]
        Chunks::write(coded + 1, step, row, first, step.values);
    row += step.values;
    coded += codedBytesOf<Coding>(coded, step);
}

// N streams side by side, in batches of as many groups as every one surely has room for;
// returns when one of them has no room left or meets a count to judge carefully (which
// stands still till the batch ends).
template <class Coding, class Chunks, size_t N>
void expandTogether(RunStream* const* streams) {
    for (;;) {
        int64_t rounds = std::numeric_limits<int64_t>::max();
        for (size_t s = 0; s < N; ++s) {
            if (Coding::group(*streams[s]->coded).values < 0) return;
            rounds = std::min(rounds, streams[s]->groupsWithRoom());
        }
        if (rounds == 0) return;
        const uint8_t* coded[N];
        uint8_t* row[N];
        for (size_t s = 0; s < N; ++s) coded[s] = streams[s]->coded, row[s] = streams[s]->row;
        for (int64_t round = 0; round < rounds; ++round) {
#pragma GCC unroll 4
            for (size_t s = 0; s < N; ++s) writeGroup<Coding, Chunks>(coded[s], row[s]);
        }
        for (size_t s = 0; s < N; ++s) streams[s]->coded = coded[s], streams[s]->row = row[s];
    }
}

// One stream, group by group while the group itself fits: the chunks it reads lie in the
// coded bytes and the chunks it writes in the row.
template <class Coding, class Chunks>
void expandAlone(RunStream& stream) {
    while (stream.codedEnd - stream.coded > chunkValues) {
        const RunGroup group = Coding::group(*stream.coded);
        const int64_t chunked = std::max(Coding::firstValues, (group.values + chunkValues - 1) / chunkValues * chunkValues);
        if (group.values < 0 || stream.codedEnd - stream.coded <= chunked || stream.rowEnd - stream.row < chunked)
            return;
        writeGroup<Coding, Chunks>(stream.coded, stream.row);
    }
}

// Expands the streams (at most four) side by side while at least two have room for any
// group, then each alone while its next group fits.
template <class Coding, class Chunks>
void expandWith(std::span<RunStream> streams) {
    RunStream* roomy[4];
    for (;;) {
        size_t count = 0;
        for (RunStream& stream : streams)
            if (count < 4 && stream.groupsWithRoom() > 0 && Coding::group(*stream.coded).values >= 0)
                roomy[count++] = &stream;
        if (count == 4) expandTogether<Coding, Chunks, 4>(roomy);
        else if (count == 3) expandTogether<Coding, Chunks, 3>(roomy);
        else if (count == 2) expandTogether<Coding, Chunks, 2>(roomy);
        else break;
    }
    for (RunStream& stream : streams) expandAlone<Coding, Chunks>(stream);
}

// The same compiled for AVX2, everything it calls inlined into it.
template <class Coding>
__attribute__((target("avx2"), flatten)) void expandWithAvx2(std::span<RunStream> streams) {
    expandWith<Coding, BlendedChunks>(streams);
}

}  // namespace runStreamDetail

// The two ways of expanding: `baseline` runs on every x86-64 processor, `avx2` (a chunk in
// one copy) where the processor has AVX2.
enum class RunExpansion { baseline, avx2 };

inline bool runExpansionAvailable(RunExpansion path) {
    return path == RunExpansion::baseline || __builtin_cpu_supports("avx2");
}

inline RunExpansion fastestRunExpansion() {
    static const RunExpansion fastest =
        runExpansionAvailable(RunExpansion::avx2) ? RunExpansion::avx2 : RunExpansion::baseline;
    return fastest;
}

// Expands the streams as far as the fast way goes. What remains (the end of each row, a
// count to judge) is left to the format's careful expansion, from each stream's `coded` and
// `row` on; values from `row` on may have been written with scratch. `path` must be
// available.
template <class Coding>
void expandSideBySide(std::span<RunStream> streams, RunExpansion path = fastestRunExpansion()) {
    using namespace runStreamDetail;
    if (path == RunExpansion::avx2) expandWithAvx2<Coding>(streams);
    else expandWith<Coding, CopiedChunks>(streams);
}
