// The test host run as a process on files of the tests: its exit code is the answer of
// the call that failed, or 0 after a decode.

#include "imagePluginTesting.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <utility>

HostRun runImageHost(const std::vector<std::string>& arguments, const std::vector<std::string>& launcher) {
    std::vector<std::string> command = launcher;
    command.push_back(KQ_IMAGE_HOST);
    command.insert(command.end(), arguments.begin(), arguments.end());
    return runProgram(std::move(command));
}

void expectEveryCutRefused(const std::string& plugin, const std::vector<uint8_t>& file) {
    const std::filesystem::path cut =
        std::filesystem::temp_directory_path() / ("kqImageCut-" + std::to_string(getpid()));
    int failures = 0;
    for (size_t size = 0; size < file.size() && failures < 5; ++size) {
        std::ofstream(cut, std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char*>(file.data()), std::streamsize(size));
        const HostRun run = runImageHost({plugin, cut.string()});
        if (run.exitCode == 4 || run.exitCode == 12 || run.exitCode == 14) continue;
        ADD_FAILURE() << "the first " << size << " bytes end with " << run.exitCode << ":\n" << run.output;
        ++failures;
    }
    std::filesystem::remove(cut);
}
