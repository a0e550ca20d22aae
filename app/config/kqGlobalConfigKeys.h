#pragma once
// The key set of globalconfig.ini (defined by _globalConfig::defineGlobalConfigKeys).

#include "kqString.h"

constexpr int kqGlobalConfigKeyCount = 227;

// The default of a text key as the table gives it ("<UNIhex" tokens not decoded); null
// for a key that is not a text key.
const char* kqGlobalConfigDefaultText(const char* key);

// The decimal mark of the user's locale, "." when it has none that fits in 8 bits.
_kqString<200> kqLocalDecimalMark();
