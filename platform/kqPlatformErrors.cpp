#include "kqPlatformErrors.h"

#include <cerrno>
#include <cstring>

namespace kqPlatform {

int lastErrorCode() { return errno; }

std::string errorMessage(int code) {
    // Every number has a text ("Unknown error 4711"); only the numbers that have a
    // symbolic name are errors the system knows.
    if (!strerrorname_np(code)) return {};
    char text[256];
    return strerror_r(code, text, sizeof text);
}

}  // namespace kqPlatform
