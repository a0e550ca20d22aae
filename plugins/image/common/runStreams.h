#pragma once
// Expanding run-length coded rows fast. RLA's channel blocks, Photoshop's PackBits rows and
// Radiance's planes code a row of byte values as groups: a count byte, then one value to
// repeat (a run) or the values themselves (a literal group). The formats differ only in
// how they read a count byte (the Coding below).
//
// Rendered pictures carry grain, so their groups are short and runs and literal groups
// alternate at random. Where a stream has room for the largest group, each group is
// therefore written 32 values at a time, runs and literal groups alike, steered by a mask
// rather than by a branch the processor would mispredict (the chunk writers are in
// pixelVectors.h, one for any x86-64 and one for AVX2); what a count byte means is looked
// up in a table made from the Coding. Each group's place depends on the count byte before
// it, so a stream is a chain of dependent reads: the rows of several channels are expanded
// side by side, so that their chains run at the same time. Near the end of a row or of its
// coded bytes the format's own careful expansion takes over, with its checks.

#include "pixelVectors.h"

#include <algorithm>
#include <array>
#include <cstdint>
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

// Writes the group at `coded` into `row`: the first `first` values, then chunks of 32, so
// values past its end may get scratch; moves both pointers on.
template <class Coding, class Chunks>
inline void writeGroup(const uint8_t*& coded, uint8_t*& row) {
    constexpr int64_t first = Coding::firstValues;
    static_assert(first % runChunkValues == 0 && first > 0 && first <= runMaxValues);
    const GroupStep& step = groupSteps<Coding>[*coded];
    Chunks::write(coded + 1, step.runMask, row, 0, first);
    if (step.values > first) [[unlikely]]
        Chunks::write(coded + 1, step.runMask, row, first, step.values);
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
    while (stream.codedEnd - stream.coded > runChunkValues) {
        const RunGroup group = Coding::group(*stream.coded);
        const int64_t chunked =
            std::max(Coding::firstValues, (group.values + runChunkValues - 1) / runChunkValues * runChunkValues);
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
KQ_TARGET_AVX2 __attribute__((flatten)) void expandWithAvx2(std::span<RunStream> streams) {
    expandWith<Coding, BlendedRunChunks>(streams);
}

}  // namespace runStreamDetail

// The ways of expanding, widest first: with AVX2 (a chunk in one blend), and on any x86-64.
using RunExpansion = void (*)(std::span<RunStream> streams);

template <class Coding>
inline constexpr VectorPath<RunExpansion> runExpansions[] = {
    {"avx2", runStreamDetail::expandWithAvx2<Coding>, InstructionSet::avx2},
    {"baseline", runStreamDetail::expandWith<Coding, CopiedRunChunks>, std::nullopt},
};

// Expands the streams as far as the fast way goes. What remains (the end of each row, a
// count to judge) is left to the format's careful expansion, from each stream's `coded` and
// `row` on; values from `row` on may have been written with scratch.
template <class Coding>
void expandSideBySide(std::span<RunStream> streams) {
    widestPath(runExpansions<Coding>)(streams);
}
