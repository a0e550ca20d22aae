/*
 * Wraps single system queries, turning each failure into an empty result.
 */
#include "kqPlatformEnvironment.h"

#include <cstdlib>
#include <pwd.h>
#include <unistd.h>

namespace kqPlatform {

std::optional<std::string> environmentVariable(const char* name) {
    const char* value = std::getenv(name);
    if (!value) return std::nullopt;
    return std::string(value);
}

std::string hostName() {
    char name[256] = {};
    // One byte is kept out of the call, so the zeroed buffer still ends in a terminator when the
    // name fills the rest.
    if (gethostname(name, sizeof name - 1) != 0) return {};
    return name;
}

std::string userName() {
    passwd entry{};
    passwd* found = nullptr;
    char buffer[1024];
    if (getpwuid_r(geteuid(), &entry, buffer, sizeof buffer, &found) != 0 || !found) return {};
    return found->pw_name;
}

unsigned userId() { return geteuid(); }

}  // namespace kqPlatform
