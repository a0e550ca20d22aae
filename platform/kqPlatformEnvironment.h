#pragma once
// Environment variables and the computer's name.

#include <optional>
#include <string>

namespace kqPlatform {

// The variable's bytes; nothing when it is not set (an empty value is set).
std::optional<std::string> environmentVariable(const char* name);

// The computer's name as the system reports it; empty when the call fails.
std::string hostName();

}  // namespace kqPlatform
