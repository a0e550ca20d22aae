/*
 * Implements kqWait: parses the millisecond argument, prints a banner, and sleeps through the
 * injected function so callers can replace the real wait. Long waits are split into steps.
 * Multiples of 5000 ms print a dot before each 5000 ms sleep, other whole seconds sleep one second
 * at a time, and any other value sleeps once.
 */
#include "kqWaitSteps.h"

#include "kqVersion.h"

#include <climits>
#include <cstdlib>

namespace {

constexpr int dotInterval = 5000;
constexpr const char* usage = "Usage: kqWait milliseconds\n\n";
constexpr const char* rule = "#########################################\n";

}  // namespace

int waitMilliseconds(const char* argument) {
    // With no end pointer, trailing text is ignored, and a non-number gives 0, which runWait
    // treats as a usage error.
    const long long value = std::strtoll(argument, nullptr, 10);
    if (value > INT_MAX) return INT_MAX;
    if (value < INT_MIN) return INT_MIN;
    return int(value);
}

int runWait(int argc, const char* const* argv, std::FILE* out, const std::function<void(int)>& sleep) {
    if (argc < 2) {
        std::fprintf(out, "%s\n%s", kqVersionText, usage);
        return -1;
    }
    const int ms = waitMilliseconds(argv[1]);
    if (ms < 1) {
        std::fputs(usage, out);
        return -1;
    }
    // Rounded to whole seconds in 64 bits: ms may be the largest int.
    std::fprintf(out, "%s# Waiting %d msec (%llds)\n%s", rule, ms, (ms + 400LL) / 1000, rule);
    std::fflush(out);  // shown before the wait also when the output goes to a pipe
    // For example, 10000 ms prints two dots and sleeps 5000 ms twice.
    if (ms % dotInterval == 0) {
        for (int i = 0; i < ms / dotInterval; ++i) {
            std::fputc('.', out);
            std::fflush(out);
            std::fflush(stderr);
            sleep(dotInterval);
        }
    } else if (ms % 1000 == 0) {
        // 3000 ms becomes three sleeps of 1000 ms.
        for (int i = 0; i < ms / 1000; ++i) sleep(1000);
    } else {
        sleep(ms);
    }
    std::fputc('\n', out);
    return 0;
}
