#pragma once
// The key set of globalconfig.ini (the list in kqGlobalConfigKeyTable.h, defined in a
// configuration by _globalConfig::defineGlobalConfigKeys).

#include "kqConfigName.h"
#include "kqGlobalConfigKeyTable.h"
#include "kqString.h"

#include <iterator>

constexpr int kqGlobalConfigKeyCount = int(std::size(kqGlobalConfigKeyNames));

// The default of a text key as the table gives it ("<UNIhex" tokens not decoded); null
// for a key that is not a text key.
const char* kqGlobalConfigDefaultText(kqConfigName key);

// The decimal mark of the user's locale, "." when it has none that fits in 8 bits.
_kqString<200> kqLocalDecimalMark();
