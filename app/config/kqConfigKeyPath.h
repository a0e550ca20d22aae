#pragma once
// Key paths of the configuration files as the INI store takes them: fixed 8-bit strings,
// so that looking a key up allocates nothing.

#include "kqIniSettings.h"
#include "kqString.h"

#include <string_view>

using kqConfigKeyPath = _kqString8_allSize<100>;

inline std::string_view kqView(const kqConfigKeyPath& path) { return {path.chars, size_t(path.length)}; }

// "<group>/<name>", cut at the path's capacity.
inline kqConfigKeyPath kqKeyPath(std::string_view group, std::string_view name) {
    kqConfigKeyPath path;
    path.append(group.data(), int(group.size()));
    path.append("/", 1);
    return path.append(name.data(), int(name.size()));
}

// "<name><number>", the number in two digits at least ("LogLevel07").
inline kqConfigKeyPath kqNumberedName(std::string_view name, int number) { return kqIniNumberedKey(name, number, 2); }

inline kqConfigKeyPath kqNumberedKeyPath(std::string_view group, std::string_view name, int number) {
    return kqKeyPath(group, kqView(kqNumberedName(name, number)));
}
