#include "ownProcessSpace.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

bool writeFile(const char* path, const std::string& text) {
    const int file = ::open(path, O_WRONLY | O_CLOEXEC);
    if (file < 0) return false;
    const bool written = ::write(file, text.data(), text.size()) == ssize_t(text.size());
    ::close(file);
    return written;
}

// New PID and mount namespaces for the children to come: directly where the process may
// (root), else in a user namespace that maps the process's own user and group. Empty on
// success, else why not.
std::string unshareSpaces() {
    if (::unshare(CLONE_NEWPID | CLONE_NEWNS) == 0) return {};
    const uid_t user = ::geteuid();
    const gid_t group = ::getegid();
    if (::unshare(CLONE_NEWUSER | CLONE_NEWPID | CLONE_NEWNS) != 0)
        return std::string("no PID namespace can be made: ") + std::strerror(errno);
    if (!writeFile("/proc/self/setgroups", "deny") ||
        !writeFile("/proc/self/uid_map", std::to_string(user) + ' ' + std::to_string(user) + " 1") ||
        !writeFile("/proc/self/gid_map", std::to_string(group) + ' ' + std::to_string(group) + " 1"))
        return std::string("the user namespace cannot map this user: ") + std::strerror(errno);
    return {};
}

// The parent: ends as the child ends.
[[noreturn]] void endAsTheChild(pid_t child) {
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFEXITED(status)) ::_exit(WEXITSTATUS(status));
    const int signalNumber = WIFSIGNALED(status) ? WTERMSIG(status) : SIGABRT;
    std::signal(signalNumber, SIG_DFL);
    ::raise(signalNumber);
    ::_exit(128 + signalNumber);
}

}  // namespace

std::string enterOwnProcessSpace() {
    if (std::string why = unshareSpaces(); !why.empty()) return why;
    std::fflush(nullptr);  // nothing buffered is written twice
    const pid_t child = ::fork();
    if (child < 0) return std::string("fork: ") + std::strerror(errno);
    if (child > 0) endAsTheChild(child);

    // The first process of the space: when it ends, every process in it ends too. It ends
    // with its parent (ctest's time limit kills that one).
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    // A /proc of this space, seen by this process tree only.
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        ::mount("proc", "/proc", "proc", MS_NOSUID | MS_NODEV | MS_NOEXEC, nullptr) != 0) {
        std::fprintf(stderr, "the space's /proc cannot be mounted: %s\n", std::strerror(errno));
        ::_exit(125);
    }
    return {};
}
