#pragma once
// Best-of-n wall-clock timing and the ratio line every benchmark prints.

#include <chrono>
#include <cstdio>
#include <functional>

// The shortest of `runs` runs, in seconds.
inline double bestSeconds(int runs, const std::function<void()>& work) {
    double best = 1e300;
    for (int i = 0; i < runs; ++i) {
        const auto start = std::chrono::steady_clock::now();
        work();
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        if (took.count() < best) best = took.count();
    }
    return best;
}

// "<what>: 12.3 ms, <reference>: 10.0 ms, ratio 1.23" (ours over the reference: below 1 is faster).
inline void printRatio(const char* what, double ours, const char* reference, double theirs) {
    std::printf("%-34s %9.2f ms   %-28s %9.2f ms   ratio %.2f\n", what, ours * 1e3, reference, theirs * 1e3,
                ours / theirs);
}
