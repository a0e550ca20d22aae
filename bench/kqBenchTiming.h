#pragma once
// Timing for the benchmarks: our work and its reference taken in turn (A B A B ...), so
// that a busy machine slows both alike, and the result line scripts/bench.sh collects:
//
//   BENCH <work>\t<ours>\t<reference>\t<ratio>\t<runs>
//
// <ours> is "<median> [<fastest>-<slowest>]", <reference> the reference's name followed by
// the same, <ratio> our median over the reference's (below 1: ours is faster).
//
// Work done in this process is timed as the CPU time of its thread (user and system, page
// faults included): on a machine that other jobs keep busy, the time the scheduler gives
// to them is no part of it, so that a long piece of work and a short one are measured
// alike. Work that involves other processes (a server, a tool) is timed by the clock.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

// The time of each run of one side, in seconds (or another value of each run, such as a
// peak resident set in megabytes: megabytesText, printMemoryBench).
class RunTimes {
public:
    void add(double seconds) { seconds_.push_back(seconds); }
    size_t count() const { return seconds_.size(); }
    double first() const { return seconds_.front(); }
    double fastest() const { return *std::min_element(seconds_.begin(), seconds_.end()); }
    double slowest() const { return *std::max_element(seconds_.begin(), seconds_.end()); }

    double median() const {
        std::vector<double> sorted = seconds_;
        std::sort(sorted.begin(), sorted.end());
        const size_t middle = sorted.size() / 2;
        return sorted.size() % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
    }

    // "12.3 ms [11.9-12.8]", in the unit that suits the median.
    std::string text() const {
        const double m = median();
        const auto [scale, unit] = m >= 1 ? std::pair{1.0, "s"} : m >= 1e-3 ? std::pair{1e3, "ms"} : std::pair{1e6, "us"};
        const auto number = [scale](double seconds) {
            const double value = seconds * scale;
            char text[32];
            std::snprintf(text, sizeof text, "%.*f", value < 10 ? 2 : value < 100 ? 1 : 0, value);
            return std::string(text);
        };
        return number(m) + " " + unit + " [" + number(fastest()) + "-" + number(slowest()) + "]";
    }

private:
    std::vector<double> seconds_;
};

// The clock time the work takes.
template <class Work>
double secondsOf(Work&& work) {
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

inline double threadCpuSeconds() {
    timespec now;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

// The CPU time this thread spends on the work.
template <class Work>
double cpuSecondsOf(Work&& work) {
    const double start = threadCpuSeconds();
    work();
    return threadCpuSeconds() - start;
}

// How many times to repeat a short piece of work so that one run lasts about `seconds`.
template <class Work>
int repeatsFilling(double seconds, Work&& work) {
    work();  // the first call may fault pages in or fill caches
    const double once = std::max(cpuSecondsOf(work), 1e-9);
    return std::max(1, int(seconds / once));
}

struct Comparison {
    RunTimes ours;
    RunTimes reference;
};

// Ours, then the reference, `runs` times, both in this thread; each run does its work
// `repeats` times and counts the CPU time of one.
template <class Ours, class Reference>
Comparison alternate(int runs, Ours&& ours, Reference&& reference, int repeats = 1) {
    const auto timeOf = [repeats](auto& work) {
        return cpuSecondsOf([&] {
                   for (int i = 0; i < repeats; ++i) work();
               }) /
               repeats;
    };
    Comparison result;
    for (int run = 0; run < runs; ++run) {
        result.ours.add(timeOf(ours));
        result.reference.add(timeOf(reference));
    }
    return result;
}

inline void printBench(const std::string& work, const RunTimes& ours, const std::string& reference,
                       const RunTimes& theirs) {
    std::printf("BENCH %s\t%s\t%s %s\t%.2f\t%zu\n", work.c_str(), ours.text().c_str(), reference.c_str(),
                theirs.text().c_str(), ours.median() / theirs.median(), std::min(ours.count(), theirs.count()));
    std::fflush(stdout);
}

inline void printBench(const std::string& work, const Comparison& times, const std::string& reference) {
    printBench(work, times.ours, reference, times.reference);
}

// "2228 MB [2204-2228]": runs that hold megabytes.
inline std::string megabytesText(const RunTimes& megabytes) {
    char text[96];
    std::snprintf(text, sizeof text, "%.0f MB [%.0f-%.0f]", megabytes.median(), megabytes.fastest(),
                  megabytes.slowest());
    return text;
}

// A row of megabytes in the same table, with the ratio of the medians.
inline void printMemoryBench(const std::string& work, const RunTimes& ours, const std::string& reference,
                             const RunTimes& theirs) {
    std::printf("BENCH %s\t%s\t%s %s\t%.2f\t%zu\n", work.c_str(), megabytesText(ours).c_str(), reference.c_str(),
                megabytesText(theirs).c_str(), ours.median() / theirs.median(), std::min(ours.count(), theirs.count()));
    std::fflush(stdout);
}
