#pragma once
// Expanding run-length coded rows fast. RLA's channel blocks, Photoshop's PackBits rows and
// Radiance's planes code a row of byte values as groups: a count byte, then one value to
// repeat (a run) or the values themselves (a literal group). The formats differ only in
// how they read a count byte (the Coding below).
//
// Rendered pictures carry grain, so their groups are short and runs and literal groups
// alternate at random. Where a stream has room for the largest group, each group is
// therefore written 32 values at a time, copied or repeated by a mask rather than by a
// branch the processor would mispredict. Each group's place depends on the count byte
// before it, so a stream is a chain of dependent reads: the rows of several channels are
// expanded side by side, so that their chains run at the same time. Near the end of a row
// or of its coded bytes the format's own careful expansion takes over, with its checks.

#include <algorithm>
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

using Chunk = uint8_t __attribute__((vector_size(16)));

inline constexpr int64_t chunkValues = 32;

// A literal group keeps what it reads (keep all ones, fill 0), a run writes its value
// (keep 0, fill the value): one load, an and and an or a chunk.
inline void writeChunk(uint8_t* out, const uint8_t* in, Chunk keep, Chunk fill) {
    Chunk literal;
    std::memcpy(&literal, in, sizeof literal);
    const Chunk chunk = (literal & keep) | fill;
    std::memcpy(out, &chunk, sizeof chunk);
}

// Writes the group (its values read from `values`) into `row`: the first `first` values,
// then chunks of 32, so values past its end may get scratch; moves both pointers on.
template <int64_t first>
inline void writeGroup(const RunGroup& group, const uint8_t*& coded, uint8_t*& row) {
    static_assert(first % chunkValues == 0 && first > 0 && first <= runMaxValues);
    const uint8_t* values = coded + 1;
    const Chunk keep = Chunk{} + uint8_t(group.isRun - 1);         // all ones for a literal group
    const Chunk fill = Chunk{} + uint8_t(values[0] * group.isRun);  // the value for a run
    for (int64_t done = 0; done < first; done += 16) writeChunk(row + done, values + done, keep, fill);
    for (int64_t done = first; done < group.values; done += chunkValues) {
        writeChunk(row + done, values + done, keep, fill);
        writeChunk(row + done + 16, values + done + 16, keep, fill);
    }
    row += group.values;
    coded += 1 + group.isRun + (group.values & (group.isRun - 1));  // a run: its value; else the values
}

// N streams side by side, in batches of as many groups as every one surely has room for;
// returns when one of them has no room left or meets a count to judge carefully.
template <class Coding, size_t N>
void expandTogether(RunStream* const* streams) {
    for (;;) {
        int64_t rounds = std::numeric_limits<int64_t>::max();
        for (size_t s = 0; s < N; ++s) rounds = std::min(rounds, streams[s]->groupsWithRoom());
        if (rounds == 0) return;
        const uint8_t* coded[N];
        uint8_t* row[N];
        for (size_t s = 0; s < N; ++s) coded[s] = streams[s]->coded, row[s] = streams[s]->row;
        bool judged = true;
        for (int64_t round = 0; round < rounds && judged; ++round) {
#pragma GCC unroll 4
            for (size_t s = 0; s < N; ++s) {
                const RunGroup group = Coding::group(*coded[s]);
                if (group.values < 0) [[unlikely]]
                    judged = false;
                else
                    writeGroup<Coding::firstValues>(group, coded[s], row[s]);
            }
        }
        for (size_t s = 0; s < N; ++s) streams[s]->coded = coded[s], streams[s]->row = row[s];
        if (!judged) return;
    }
}

// One stream, group by group while the group itself fits: the chunks it reads lie in the
// coded bytes and the chunks it writes in the row.
template <class Coding>
void expandAlone(RunStream& stream) {
    while (stream.codedEnd - stream.coded > chunkValues) {
        const RunGroup group = Coding::group(*stream.coded);
        const int64_t chunked = std::max(Coding::firstValues, (group.values + chunkValues - 1) / chunkValues * chunkValues);
        if (group.values < 0 || stream.codedEnd - stream.coded <= chunked || stream.rowEnd - stream.row < chunked)
            return;
        writeGroup<Coding::firstValues>(group, stream.coded, stream.row);
    }
}

}  // namespace runStreamDetail

// Expands the streams (at most four) side by side while at least two have room for any
// group, then each alone while its next group fits. What remains (the end of each row, a
// count to judge) is left to the format's careful expansion, from each stream's `coded` and
// `row` on; values from `row` on may have been written with scratch.
template <class Coding>
void expandSideBySide(std::span<RunStream> streams) {
    using namespace runStreamDetail;
    RunStream* roomy[4];
    for (;;) {
        size_t count = 0;
        for (RunStream& stream : streams)
            if (count < 4 && stream.groupsWithRoom() > 0 && Coding::group(*stream.coded).values >= 0)
                roomy[count++] = &stream;
        if (count == 4) expandTogether<Coding, 4>(roomy);
        else if (count == 3) expandTogether<Coding, 3>(roomy);
        else if (count == 2) expandTogether<Coding, 2>(roomy);
        else break;
    }
    for (RunStream& stream : streams) expandAlone<Coding>(stream);
}
