#pragma once
// Error numbers of failed system calls and their texts.

#include <string>

namespace kqPlatform {

// The calling thread's error number (errno) of its last failed system call.
int lastErrorCode();

// The C library's text for an error number; empty when the system knows no such error.
std::string errorMessage(int code);

}  // namespace kqPlatform
