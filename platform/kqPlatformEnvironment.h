#pragma once
// Environment variables.

#include <optional>
#include <string>

namespace kqPlatform {

// The variable's bytes; nothing when it is not set (an empty value is set).
std::optional<std::string> environmentVariable(const char* name);

}  // namespace kqPlatform
