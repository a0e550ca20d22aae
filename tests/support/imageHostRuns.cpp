// The test host run as a process on files of the tests: its exit code is the answer of
// the call that failed, or 0 after a decode.

#include "imagePluginTesting.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

HostRun runImageHost(const std::vector<std::string>& arguments, const std::vector<std::string>& launcher) {
    std::vector<std::string> command = launcher;
    command.push_back(KQ_IMAGE_HOST);
    command.insert(command.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& word : command) argv.push_back(word.data());
    argv.push_back(nullptr);

    HostRun run{-1, {}};
    int output[2];
    if (pipe2(output, O_CLOEXEC) != 0) return run;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, output[1], STDERR_FILENO);
    pid_t pid = -1;
    const bool started = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0;
    posix_spawn_file_actions_destroy(&actions);
    close(output[1]);
    char chunk[4096];
    for (ssize_t got; started && (got = read(output[0], chunk, sizeof chunk)) > 0;) run.output.append(chunk, size_t(got));
    close(output[0]);
    int status = 0;
    if (started && waitpid(pid, &status, 0) == pid && WIFEXITED(status)) run.exitCode = WEXITSTATUS(status);
    return run;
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
