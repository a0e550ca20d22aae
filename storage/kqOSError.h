#pragma once
// One-line texts of operating-system errors (errno values) and of processor
// exception codes, for the messages about failed system calls.

#include "kqString.h"

#include <cstdint>

// The text of a processor exception code, for crash reports: the fixed texts of the
// exceptions a program can meet, else "ERROR code <signed code>. (No system message found)".
_kqString8_allSize<500> exceptionCodeText(uint32_t code);

// "No Error." for 0; "Error <code>: <system text>." for an error the system knows;
// else the exception text of the code. -1 stands for the calling thread's last error,
// which the caller must take before any other system call. Line breaks become blanks.
_kqString8_allSize<250> kqLastOSError8(int code = -1);

// The same as wide text, cut at 500 units.
_kqString<500> kqLastOSError(int code = -1);
