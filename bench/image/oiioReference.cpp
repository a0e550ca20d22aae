/*
 * Runs the Python reader as a child joined by two pipes, requests written to its standard input
 * and answers read back line by line from its standard output. When any step of the constructor
 * fails, answers_ stays null, so running() is false and read() returns nothing.
 */
#include "oiioReference.h"

#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

OiioReference::OiioReference() {
    // A reader that stopped shows as a failed answer, not as a signal that ends the benchmark.
    std::signal(SIGPIPE, SIG_IGN);
    int toChild[2], fromChild[2];
    // O_CLOEXEC keeps the child from inheriting stray pipe ends; only the two copied onto its
    // standard input and output survive, since dup2 clears the flag on the copy.
    if (pipe2(toChild, O_CLOEXEC) != 0) return;
    if (pipe2(fromChild, O_CLOEXEC) != 0) {
        close(toChild[0]), close(toChild[1]);
        return;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, toChild[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, fromChild[1], STDOUT_FILENO);
    char python[] = "/usr/bin/python3", script[] = KQ_OIIO_READ_SCRIPT;
    char* arguments[] = {python, script, nullptr};
    const int spawned = posix_spawn(&process_, python, &actions, nullptr, arguments, environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent closes the child's ends, so closing requests_ gives the child end of input and
    // the child's exit shows as end of file on answers_.
    close(toChild[0]), close(fromChild[1]);
    if (spawned != 0) {
        std::fprintf(stderr, "cannot start %s: %s\n", python, std::strerror(spawned));
        close(toChild[1]), close(fromChild[0]);
        process_ = -1;
        return;
    }
    requests_ = fdopen(toChild[1], "w");
    answers_ = fdopen(fromChild[0], "r");
}

OiioReference::~OiioReference() {
    if (requests_) std::fclose(requests_);  // the end of its input ends the process
    if (answers_) std::fclose(answers_);
    if (process_ > 0) waitpid(process_, nullptr, 0);
}

std::optional<double> OiioReference::read(const std::filesystem::path& file, PixelKind kind, int width, int height) {
    if (!running()) return std::nullopt;
    std::fprintf(requests_, "%s %s\n", kind == PixelKind::rgba8 ? "uint8" : "float", file.c_str());
    char answer[4096];
    if (std::fflush(requests_) != 0 || !std::fgets(answer, sizeof answer, answers_)) {
        std::fprintf(stderr, "the OpenImageIO reader stopped\n");
        return std::nullopt;
    }
    double seconds = 0;
    int readHeight = 0, readWidth = 0;
    // An answer is seconds, height and width; any other line, such as a Python error, is printed
    // as it came.
    if (std::sscanf(answer, "%lf %d %d", &seconds, &readHeight, &readWidth) != 3 || readWidth != width ||
        readHeight != height) {
        std::fprintf(stderr, "OpenImageIO reading %s: %s", file.c_str(), answer);
        return std::nullopt;
    }
    return seconds;
}
