/*
 * Runs a program by its path, gathers its standard output and error together, and reports its exit
 * code and peak resident memory.
 */
#include "programRun.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

ProgramRun runProgram(std::vector<std::string> command) {
    std::vector<char*> argv;
    for (std::string& word : command) argv.push_back(word.data());
    argv.push_back(nullptr);

    ProgramRun run;
    int output[2];
    if (command.empty() || pipe2(output, O_CLOEXEC) != 0) return run;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, output[1], STDERR_FILENO);
    pid_t pid = -1;
    const bool started = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0;
    posix_spawn_file_actions_destroy(&actions);
    // The parent closes its write end so that read sees end of file once the child exits; reading
    // before waiting keeps a full pipe from stalling the child.
    close(output[1]);
    char chunk[4096];
    for (ssize_t got; started && (got = read(output[0], chunk, sizeof chunk)) > 0;) run.output.append(chunk, size_t(got));
    close(output[0]);
    int status = 0;
    rusage usage{};
    if (started && wait4(pid, &status, 0, &usage) == pid) {
        run.peakResidentKiB = usage.ru_maxrss;
        // The exit code is set only after a normal exit, not after a signal.
        if (WIFEXITED(status)) run.exitCode = WEXITSTATUS(status);
    }
    return run;
}
