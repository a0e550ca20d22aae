#pragma once
// Runs a console tool with arguments given as raw bytes (not necessarily UTF-8) and
// collects its standard output and exit code.

#include <string>
#include <sys/types.h>
#include <vector>

struct ToolRun {
    std::string output;
    int exitCode;  // the process's exit status; -1000 when it did not end normally
};

ToolRun runTool(const std::string& program, const std::vector<std::string>& arguments,
                const std::string& workingFolder = ".");

// A tool left running: its output pipe and process id, ended by the destructor.
class RunningTool {
public:
    RunningTool(const std::string& program, const std::vector<std::string>& arguments);
    ~RunningTool();
    RunningTool(const RunningTool&) = delete;
    RunningTool& operator=(const RunningTool&) = delete;

    // Output read until it holds `lines` line feeds (or the pipe closes).
    std::string readLines(int lines);

private:
    pid_t pid;
    int outputFd;
};
