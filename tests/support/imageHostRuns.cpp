// The test host run as a process on files of the tests: its exit code is the answer of
// the call that failed, or 0 after a decode.

#include "imagePluginTesting.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <utility>

HostRun runImageHost(const std::vector<std::string>& arguments, const std::vector<std::string>& launcher) {
    std::vector<std::string> command = launcher;
    command.push_back(KQ_IMAGE_HOST);
    command.insert(command.end(), arguments.begin(), arguments.end());
    return runProgram(std::move(command));
}

void expectEveryCutRefused(const std::string& plugin, const std::vector<uint8_t>& file) {
    const std::filesystem::path whole =
        std::filesystem::temp_directory_path() / ("kqImageCuts-" + std::to_string(getpid()));
    std::ofstream(whole, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
    constexpr int maxFailures = 5;
    int failures = 0;
    // One host takes the cuts from `next` on; one that stops early (a crash) failed on the
    // cut after the last it answered, and the next host goes on after that one.
    for (size_t next = 0; next < file.size() && failures < maxFailures;) {
        const HostRun run = runImageHost({plugin, whole.string(), "--every-cut-from", std::to_string(next)});
        std::istringstream lines(run.output);
        for (std::string line; failures < maxFailures && std::getline(lines, line);) {
            size_t size = 0;
            int answer = 0;
            int described = 0;
            if (std::sscanf(line.c_str(), "cut %zu: %d %n", &size, &answer, &described) != 2 || size != next) continue;
            ++next;
            if (answer == 4 || answer == 12 || answer == 14) continue;
            ADD_FAILURE() << "the first " << size << " bytes end with " << answer << ": " << line.substr(size_t(described));
            ++failures;
        }
        if (failures == maxFailures) break;
        if (next < file.size()) {
            // What it printed from its last answer on (a sanitizer's report, say).
            const size_t lastAnswer = run.output.rfind("\ncut ");
            ADD_FAILURE() << "the first " << next << " bytes end the host with " << run.exitCode << ":\n"
                          << run.output.substr(lastAnswer == std::string::npos ? 0 : lastAnswer + 1);
            ++failures;
            ++next;
        } else if (run.exitCode != 0) {
            ADD_FAILURE() << "the host ends with " << run.exitCode << " after the last cut:\n" << run.output;
        }
    }
    std::filesystem::remove(whole);
}
