#pragma once
// Environment variables, the computer's name and the account's.

#include <optional>
#include <string>

namespace kqPlatform {

// The variable's bytes; nothing when it is not set (an empty value is set).
std::optional<std::string> environmentVariable(const char* name);

// The computer's name as the system reports it; empty when the call fails.
std::string hostName();

// The name of the account the process acts as (its effective user); empty when the
// account database does not know it.
std::string userName();

// The id of the account the process acts as (its effective user).
unsigned userId();

}  // namespace kqPlatform
