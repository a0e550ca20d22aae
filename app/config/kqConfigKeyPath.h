#pragma once
// Key paths of the configuration files as the INI store takes them: fixed 8-bit strings,
// so that looking a key up allocates nothing.

#include "kqString.h"

#include <charconv>

using kqConfigKeyPath = _kqString8_allSize<100>;

// "<group>/<name>", cut at the path's capacity.
inline kqConfigKeyPath kqKeyPath(const char* group, const char* name) {
    kqConfigKeyPath path(group);
    return path.append("/").append(name);
}

// "<group>/<name><number>", the number in two digits at least ("Email/LogLevel07").
inline kqConfigKeyPath kqNumberedKeyPath(const char* group, const char* name, int number) {
    kqConfigKeyPath path = kqKeyPath(group, name);
    if (number >= 0 && number < 10) path.append("0");
    char digits[16];
    const char* const end = std::to_chars(digits, digits + sizeof digits, number).ptr;
    return path.append(digits, int(end - digits));
}
