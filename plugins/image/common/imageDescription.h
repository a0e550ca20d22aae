#pragma once
// The header's description text: the format tag, then the pieces a loader appends.
// Every piece stops at the text's capacity of 250 characters.

#include "kqString.h"

#include <cstdint>

using ImageDescription = _kqString<250>;

void appendText(ImageDescription& description, const char* text);
void appendNumber(ImageDescription& description, int64_t number);
// Appends " ERR: " and the text: how a loader says why it refuses a file.
void appendError(ImageDescription& description, const char* text);
