/*
 * Tests kqWait in two ways. One runs the built tool and checks its output, exit code and elapsed
 * time. The other calls runWait and waitMilliseconds directly, with a sleep that only records what
 * it was asked for. The second way checks long waits, and how they are split, without waiting for
 * them.
 */
#include "kqWaitSteps.h"
#include "toolProcess.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

const std::string tool = KQ_WAIT_TOOL;
const std::string usage = "Usage: kqWait milliseconds\n\n";
// A line of 41 '#'; header() puts a line between two of them.
const std::string rule = std::string(41, '#') + "\n";

std::string header(const std::string& line) { return rule + line + "\n" + rule; }

// runWait with a sleep that records each duration and what the output showed by then.
struct RecordedWait {
    std::vector<int> sleeps;
    std::vector<std::string> shownAtSleep;
    std::string output;
    int exitCode;
};

RecordedWait recordWait(const char* argument) {
    RecordedWait result;
    char* text = nullptr;
    size_t size = 0;
    // open_memstream updates text and size on each flush, so the sleep sees only what runWait has
    // flushed before that sleep.
    std::FILE* out = open_memstream(&text, &size);
    const char* argv[] = {"kqWait", argument};
    result.exitCode = runWait(2, argv, out, [&](int ms) {
        result.sleeps.push_back(ms);
        result.shownAtSleep.emplace_back(text, size);  // only what was flushed
    });
    std::fclose(out);
    // After fclose, text holds all the output; open_memstream's buffer is freed with free.
    result.output.assign(text, size);
    std::free(text);
    return result;
}

}  // namespace

TEST(kqWait, commandLines) {
    struct Case {
        std::vector<std::string> arguments;
        std::string output;
        int exitCode;
        int waitsAtLeastMs;
    };
    // With no argument, a version line comes before the usage. Zero, negative, non-numeric and
    // too-low arguments exit with 255. Leading digits count ("12abc" waits 12), a leading space
    // and plus are accepted, and further arguments are ignored. Seconds are rounded: 400 ms shows
    // 0s and 600 ms shows 1s.
    const std::vector<Case> cases{
        {{}, " 8.3.03\n" + usage, 255, 0},
        {{"0"}, usage, 255, 0},
        {{"-5"}, usage, 255, 0},
        {{"word"}, usage, 255, 0},
        {{"-4294967291"}, usage, 255, 0},  // below the 32-bit range: the lowest int, not a wrapped 5
        {{"12abc"}, header("# Waiting 12 msec (0s)") + "\n", 0, 12},
        {{" +7"}, header("# Waiting 7 msec (0s)") + "\n", 0, 7},
        {{"400", "ignored"}, header("# Waiting 400 msec (0s)") + "\n", 0, 400},
        {{"600"}, header("# Waiting 600 msec (1s)") + "\n", 0, 600},
    };
    for (const Case& c : cases) {
        const std::string shown = c.arguments.empty() ? "(none)" : c.arguments[0];
        const auto start = std::chrono::steady_clock::now();
        const ToolRun run = runTool(tool, c.arguments);
        const auto took = std::chrono::steady_clock::now() - start;
        EXPECT_EQ(run.output, c.output) << shown;
        EXPECT_EQ(run.exitCode, c.exitCode) << shown;
        // Only a lower bound, since a busy machine can take longer.
        EXPECT_GE(took, std::chrono::milliseconds(c.waitsAtLeastMs)) << shown;
    }
}

TEST(kqWait, numbersBeyondTheRangeAreClamped) {
    // 4294967301 is 2^32 + 5, so a 32-bit wrap would give 5; it is clamped to the largest int
    // instead.
    EXPECT_EQ(waitMilliseconds("4294967301"), 2147483647) << "not wrapped to 5";
    EXPECT_EQ(waitMilliseconds("99999999999999999999999"), 2147483647);
    // The lowest int is written as -2147483647 - 1, because the literal 2147483648 does not fit an
    // int.
    EXPECT_EQ(waitMilliseconds("-4294967291"), -2147483647 - 1);
    EXPECT_EQ(waitMilliseconds("2147483647"), 2147483647);

    // The real tool shows the clamped wait (about 25 days) before it starts; it is ended here.
    RunningTool running(tool, {"4294967301"});
    // 2147483647 ms shows as 2147484 s, rounded from 2147483.647. Only the three header lines are
    // read before the tool is ended.
    EXPECT_EQ(running.readLines(3), header("# Waiting 2147483647 msec (2147484s)"));
}

TEST(kqWait, howTheWaitIsSplit) {
    struct Case {
        const char* argument;
        std::vector<int> sleeps;
        std::string dots;
    };
    // The expected splits: 10000 ms as two sleeps of 5000 with a dot each, 3000 ms as three of
    // 1000 with no dot, and 2500 ms, 1 ms and the largest int in one sleep each.
    for (const Case& c : std::vector<Case>{{"10000", {5000, 5000}, ".."},
                                           {"5000", {5000}, "."},
                                           {"3000", {1000, 1000, 1000}, ""},
                                           {"2500", {2500}, ""},
                                           {"1", {1}, ""},
                                           {"2147483647", {2147483647}, ""}}) {
        const RecordedWait wait = recordWait(c.argument);
        EXPECT_EQ(wait.exitCode, 0);
        EXPECT_EQ(wait.sleeps, c.sleeps) << c.argument;
        EXPECT_TRUE(wait.output.ends_with(rule + c.dots + "\n")) << c.argument;
    }
}

TEST(kqWait, eachDotShowsBeforeItsFiveSeconds) {
    const RecordedWait wait = recordWait("15000");
    // Three sleeps of 5000 ms. Each dot is already flushed when its sleep starts, and the final
    // newline comes only after the last sleep.
    ASSERT_EQ(wait.shownAtSleep.size(), 3u);
    const std::string start = header("# Waiting 15000 msec (15s)");
    EXPECT_EQ(wait.shownAtSleep[0], start + ".");
    EXPECT_EQ(wait.shownAtSleep[1], start + "..");
    EXPECT_EQ(wait.shownAtSleep[2], start + "...");
    EXPECT_EQ(wait.output, start + "...\n");
}
