#pragma once
// kqWait: waits a number of milliseconds, showing a dot every five seconds for waits of
// whole multiples of five seconds.

#include <cstdio>
#include <functional>

// The argument as the C runtime's strtol reads it (leading blanks, a sign, digits up
// to the first other character; none give 0), clamped to the 32-bit range.
int waitMilliseconds(const char* argument);

// The whole program: prints to `out` and waits through `sleep`, which gets only
// positive durations. Returns the exit code.
int runWait(int argc, const char* const* argv, std::FILE* out, const std::function<void(int)>& sleep);
