// The fast expansion of run-length rows, each way the processor can run it, against a plain
// group-by-group expansion: on rows like a grainy picture's, with long groups, coded bytes that end early, counts left to
// the careful expansion and groups that pass the row's end, each stream stops at a group
// boundary with the values before it right, writes nothing outside its row and leaves
// little to the careful expansion.

#include "runStreams.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr uint8_t judgedCount = 0xFF;

// Counts below 128: that many values + 1 follow; from 128 on: one value repeated
// (count & 127) + 1 times; 255 is left to the careful expansion.
struct TestCoding {
    static constexpr int64_t firstValues = 32;
    static RunGroup group(uint8_t count) {
        if (count == judgedCount) return {-1, 0};
        return {(count & 0x7F) + 1, count >> 7};
    }
};

// The same, working out where each group ends itself rather than from the table.
struct TestCodingWithCodedBytes : TestCoding {
    static int64_t codedBytes(uint8_t count) {
        if (count == judgedCount) return 0;
        return count >> 7 ? 2 : count + 2;
    }
};

// The plain expansion: each group's values, and where each group ends in the coded bytes
// and in the values, until the row is full, the bytes end or a count is to be judged.
struct Expanded {
    std::vector<uint8_t> values;
    std::vector<std::pair<size_t, size_t>> boundaries;  // (coded bytes, values) after each group, from (0, 0)
};

Expanded expandPlainly(const std::vector<uint8_t>& coded, size_t width) {
    Expanded out;
    out.boundaries.push_back({0, 0});
    size_t i = 0;
    while (i < coded.size() && out.values.size() < width) {
        const RunGroup group = TestCoding::group(coded[i]);
        if (group.values < 0) break;
        const size_t bytes = group.isRun ? 1 : size_t(group.values);
        if (coded.size() - i - 1 < bytes) break;
        for (int64_t v = 0; v < group.values; ++v) out.values.push_back(coded[i + 1 + (group.isRun ? 0 : size_t(v))]);
        i += 1 + bytes;
        out.boundaries.push_back({i, out.values.size()});
    }
    return out;
}

// A row of groups as a grainy picture gives them (short literal groups and runs), with now
// and then a long one, and on request a count to judge, or too few bytes.
std::vector<uint8_t> codedRow(std::mt19937& random, size_t width, bool judged, bool cut) {
    std::vector<uint8_t> coded;
    size_t values = 0;
    while (values < width + 40) {
        const bool longGroup = random() % 16 == 0;
        uint8_t length = uint8_t(longGroup ? random() % 128 : random() % 8);  // values - 1
        if (random() % 3 == 0) {
            length = std::min<uint8_t>(length, 126);  // 0xFF is the count to judge
            coded.insert(coded.end(), {uint8_t(0x80 | length), uint8_t(random())});
        } else {
            coded.push_back(length);
            for (int v = 0; v <= length; ++v) coded.push_back(uint8_t(random()));
        }
        values += length + 1u;
    }
    if (judged) coded.insert(coded.begin() + std::ptrdiff_t(coded.size() / 2), judgedCount);
    if (cut) coded.resize(coded.size() / 3);
    return coded;
}

// Each way of expanding, by its place in the table of ways.
class RunStreams : public testing::TestWithParam<size_t> {};

template <class Coding>
void expectPlainExpansion(size_t way) {
    constexpr size_t guard = 64;
    constexpr uint8_t guardByte = 0xA5;
    std::mt19937 random(5);
    for (const size_t width : {1, 31, 127, 128, 129, 200, 256, 300, 1000, 4096}) {
        for (int streamCount = 1; streamCount <= 4; ++streamCount) {
            SCOPED_TRACE(testing::Message() << "width " << width << ", " << streamCount << " streams");
            std::vector<std::vector<uint8_t>> coded, rows;
            RunStream streams[4];
            for (int s = 0; s < streamCount; ++s) {
                coded.push_back(codedRow(random, width, s == 1, s == 2));
                rows.emplace_back(guard + width + guard, guardByte);
            }
            for (int s = 0; s < streamCount; ++s) streams[s] = {coded[size_t(s)], rows[size_t(s)].data() + guard, int64_t(width)};
            runExpansions<Coding>[way].run(std::span(streams, size_t(streamCount)));

            for (int s = 0; s < streamCount; ++s) {
                SCOPED_TRACE(testing::Message() << "stream " << s);
                const Expanded plain = expandPlainly(coded[size_t(s)], width);
                const std::vector<uint8_t>& row = rows[size_t(s)];
                const size_t codedDone = size_t(streams[s].coded - coded[size_t(s)].data());
                const size_t valuesDone = size_t(streams[s].row - (row.data() + guard));
                EXPECT_NE(std::find(plain.boundaries.begin(), plain.boundaries.end(), std::pair{codedDone, valuesDone}),
                          plain.boundaries.end());
                ASSERT_LE(valuesDone, width);
                EXPECT_TRUE(std::equal(plain.values.begin(), plain.values.begin() + std::ptrdiff_t(valuesDone),
                                       row.begin() + guard));
                EXPECT_TRUE(std::all_of(row.begin(), row.begin() + guard, [](uint8_t b) { return b == guardByte; }));
                EXPECT_TRUE(std::all_of(row.end() - guard, row.end(), [](uint8_t b) { return b == guardByte; }));
                // It went on while its next group surely fitted.
                const bool judgedNext = codedDone < coded[size_t(s)].size() &&
                                        coded[size_t(s)][codedDone] == judgedCount;
                EXPECT_TRUE(judgedNext || width - valuesDone < runMaxValues ||
                            coded[size_t(s)].size() - codedDone <= runMaxValues);
            }
        }
    }
}

TEST_P(RunStreams, StopAtAGroupBoundaryWithTheValuesOfThePlainExpansion) {
    if (!runExpansions<TestCoding>[GetParam()].available()) GTEST_SKIP() << "this processor cannot run this way";
    {
        SCOPED_TRACE("group ends from the table");
        expectPlainExpansion<TestCoding>(GetParam());
    }
    SCOPED_TRACE("group ends worked out by the coding");
    expectPlainExpansion<TestCodingWithCodedBytes>(GetParam());
}

INSTANTIATE_TEST_SUITE_P(EachWay, RunStreams, testing::Range(size_t(0), std::size(runExpansions<TestCoding>)),
                         [](const testing::TestParamInfo<size_t>& info) {
                             return std::string(runExpansions<TestCoding>[info.param].name);
                         });

}  // namespace
