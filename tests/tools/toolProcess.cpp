/*
 * Starts tools with posix_spawn and collects what they write on standard output through a pipe.
 * runTool reads the pipe until it closes and then reaps the child for its exit code. RunningTool
 * keeps the pipe open so output can be read line by line while the tool runs, and its destructor
 * kills and reaps the child. Both paths share spawnTool, which returns -1 when the pipe or the
 * spawn fails.
 */
#include "toolProcess.h"

#include <csignal>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Starts the program with its standard output into a new pipe; returns the pid.
pid_t spawnTool(const std::string& program, const std::vector<std::string>& arguments, const std::string& folder,
                int& outputFd) {
    int fds[2];
    // O_CLOEXEC keeps both pipe ends out of the child after exec. Only the copy placed on standard
    // output stays open there.
    if (pipe2(fds, O_CLOEXEC) != 0) return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    // A glibc extension: the child changes to the folder before exec, and the test process keeps
    // its own working folder.
    posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    pid_t pid = -1;
    // argv and environ are used as they are, so arguments reach the tool byte for byte.
    if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    // The parent must drop its write end. Otherwise reading would never see end of file after the
    // child exits.
    close(fds[1]);
    outputFd = fds[0];
    return pid;
}

int exitCodeOf(pid_t pid) {
    int status = 0;
    // Any status other than a normal exit, such as death by a signal, maps to -1000.
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1000;
    return WEXITSTATUS(status);
}

}  // namespace

ToolRun runTool(const std::string& program, const std::vector<std::string>& arguments,
                const std::string& workingFolder) {
    int outputFd = -1;
    const pid_t pid = spawnTool(program, arguments, workingFolder, outputFd);
    EXPECT_GT(pid, 0) << program;
    std::string output;
    char chunk[4096];
    // The pipe is drained before waiting. A child that fills the pipe would otherwise block while
    // the parent blocks in waitpid.
    for (ssize_t got; (got = read(outputFd, chunk, sizeof chunk)) > 0;) output.append(chunk, size_t(got));
    close(outputFd);
    return {output, pid > 0 ? exitCodeOf(pid) : -1000};
}

RunningTool::RunningTool(const std::string& program, const std::vector<std::string>& arguments)
    : pid(spawnTool(program, arguments, ".", outputFd)) {
    EXPECT_GT(pid, 0) << program;
}

RunningTool::~RunningTool() {
    if (pid > 0) {
        // SIGKILL cannot be caught, so the wait that follows reaps the child without hanging.
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
    close(outputFd);
}

std::string RunningTool::readLines(int lines) {
    std::string output;
    char byte;
    // One byte at a time, so nothing after the last requested line feed is consumed.
    while (lines > 0 && read(outputFd, &byte, 1) == 1) {
        output += byte;
        if (byte == '\n') --lines;
    }
    return output;
}
