#pragma once
// A program of the build run as a process, as a user runs it from a shell: its exit code
// and what it printed.

#include <string>
#include <vector>

struct ProgramRun {
    int exitCode = -1;          // -1 when it could not start or did not exit by itself
    std::string output;         // standard output and standard error, interleaved as written
    long peakResidentKiB = 0;   // the most memory the process held at once
};

// command[0] is the program's path; the rest are its arguments.
ProgramRun runProgram(std::vector<std::string> command);
