#pragma once
// Expanding run-length coded rows fast. RLA's channel blocks, Photoshop's PackBits rows and
// Radiance's planes code a row of byte values as groups: a count byte, then one value to
// repeat (a run) or the values themselves (a literal group). The formats differ only in
// how they read a count byte (the Coding below).
//
// Rendered pictures carry grain, so their groups are short and runs and literal groups
// alternate at random. Where a stream has room for the largest group, each group is
// therefore written 32 values at a time, a plain copy whose source (the coded values, or a
// table of each value repeated) is picked by a mask rather than by a branch the processor
// would mispredict; what a count byte means is looked up in a table made from the Coding.
// Each group's place depends on the count byte
// before it, so a stream is a chain of dependent reads: the rows of several channels are
// expanded side by side, so that their chains run at the same time. Near the end of a row
// or of its coded bytes the format's own careful expansion takes over, with its checks.

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <limits>
#include <span>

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

inline constexpr int64_t chunkValues = 32;

// Each byte value repeated over a chunk: a run's chunks are read from here, a literal
// group's from its coded bytes, so that both are plain copies.
struct RepeatedValues {
    alignas(64) uint8_t chunks[256][chunkValues];
};

inline constexpr RepeatedValues repeatedValues = [] {
    RepeatedValues table{};
    for (int value = 0; value < 256; ++value)
        for (uint8_t& byte : table.chunks[value]) byte = uint8_t(value);
    return table;
}();

// How a chunk is copied: in two 16-byte halves on any x86-64, in one piece with AVX2.
using Bytes16 = uint8_t __attribute__((vector_size(16)));
using Bytes32 = uint8_t __attribute__((vector_size(32)));

template <class Piece>
struct ChunkCopy {
    static void chunk(uint8_t* out, const uint8_t* in) {
        constexpr size_t bytes = sizeof(Piece);
        Piece pieces[chunkValues / bytes];
        for (size_t i = 0; i < chunkValues / bytes; ++i) std::memcpy(&pieces[i], in + i * bytes, bytes);
        for (size_t i = 0; i < chunkValues / bytes; ++i) std::memcpy(out + i * bytes, &pieces[i], bytes);
    }
};

// What the expansion needs of a count byte, looked up rather than worked out: a count to
// judge carefully codes nothing and takes no bytes, so that its stream stands still.
struct GroupStep {
    uint8_t values;
    uint8_t codedBytes;  // the count and the value or values
    uint8_t isRun;
    uint8_t unused = 0;  // four bytes an entry
};

template <class Coding>
inline const auto groupSteps = [] {
    std::array<GroupStep, 256> steps{};
    for (int count = 0; count < 256; ++count) {
        const RunGroup group = Coding::group(uint8_t(count));
        if (group.values >= 0)
            steps[size_t(count)] = {uint8_t(group.values), uint8_t(1 + (group.isRun ? 1 : group.values)),
                                    uint8_t(group.isRun)};
    }
    return steps;
}();

// Writes the group at `coded` into `row`: the first `first` values, then chunks of 32, so
// values past its end may get scratch; moves both pointers on.
template <class Coding, class Copy>
inline void writeGroup(const uint8_t*& coded, uint8_t*& row) {
    constexpr int64_t first = Coding::firstValues;
    static_assert(first % chunkValues == 0 && first > 0 && first <= runMaxValues);
    const GroupStep& step = groupSteps<Coding>[*coded];
    const uint8_t* const literal = coded + 1;
    // Runs and literal groups alternate at random: the chunks' source is picked by a mask,
    // not by a branch.
    const uintptr_t toRepeated = uintptr_t(repeatedValues.chunks[literal[0]]) - uintptr_t(literal);
    const uintptr_t runMask = -uintptr_t(step.isRun);
    const auto chunkAt = [&](int64_t done) {
        return reinterpret_cast<const uint8_t*>(uintptr_t(literal) + ((toRepeated & runMask) | (uintptr_t(done) & ~runMask)));
    };
    for (int64_t done = 0; done < first; done += chunkValues) Copy::chunk(row + done, chunkAt(done));
    if (step.values > first) [[unlikely]]
        for (int64_t done = first; done < step.values; done += chunkValues) Copy::chunk(row + done, chunkAt(done));
    row += step.values;
    coded += step.codedBytes;
}

// N streams side by side, in batches of as many groups as every one surely has room for;
// returns when one of them has no room left or meets a count to judge carefully (which
// stands still till the batch ends).
template <class Coding, class Copy, size_t N>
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
            for (size_t s = 0; s < N; ++s) writeGroup<Coding, Copy>(coded[s], row[s]);
        }
        for (size_t s = 0; s < N; ++s) streams[s]->coded = coded[s], streams[s]->row = row[s];
    }
}

// One stream, group by group while the group itself fits: the chunks it reads lie in the
// coded bytes and the chunks it writes in the row.
template <class Coding, class Copy>
void expandAlone(RunStream& stream) {
    while (stream.codedEnd - stream.coded > chunkValues) {
        const RunGroup group = Coding::group(*stream.coded);
        const int64_t chunked = std::max(Coding::firstValues, (group.values + chunkValues - 1) / chunkValues * chunkValues);
        if (group.values < 0 || stream.codedEnd - stream.coded <= chunked || stream.rowEnd - stream.row < chunked)
            return;
        writeGroup<Coding, Copy>(stream.coded, stream.row);
    }
}

// Expands the streams (at most four) side by side while at least two have room for any
// group, then each alone while its next group fits.
template <class Coding, class Copy>
void expandWith(std::span<RunStream> streams) {
    RunStream* roomy[4];
    for (;;) {
        size_t count = 0;
        for (RunStream& stream : streams)
            if (count < 4 && stream.groupsWithRoom() > 0 && Coding::group(*stream.coded).values >= 0)
                roomy[count++] = &stream;
        if (count == 4) expandTogether<Coding, Copy, 4>(roomy);
        else if (count == 3) expandTogether<Coding, Copy, 3>(roomy);
        else if (count == 2) expandTogether<Coding, Copy, 2>(roomy);
        else break;
    }
    for (RunStream& stream : streams) expandAlone<Coding, Copy>(stream);
}

// The same compiled for AVX2, everything it calls inlined into it.
template <class Coding>
__attribute__((target("avx2"), flatten)) void expandWithAvx2(std::span<RunStream> streams) {
    expandWith<Coding, ChunkCopy<Bytes32>>(streams);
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
    else expandWith<Coding, ChunkCopy<Bytes16>>(streams);
}
