#include "kqPlatformEnvironment.h"

#include <cstdlib>
#include <unistd.h>

namespace kqPlatform {

std::optional<std::string> environmentVariable(const char* name) {
    const char* value = std::getenv(name);
    if (!value) return std::nullopt;
    return std::string(value);
}

std::string hostName() {
    char name[256] = {};
    if (gethostname(name, sizeof name - 1) != 0) return {};
    return name;
}

}  // namespace kqPlatform
