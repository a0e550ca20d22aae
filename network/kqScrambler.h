#pragma once
// The payload scrambler: a keyed, length-preserving transformation of a data block, done
// in place, whose inverse restores the block exactly. The key is the login password.
// Its constants and steps are written down in docs/protocol.md ("Payload scrambler");
// the farm server uses the same ones.

#include "kqString.h"

#include <cstdint>

// n <= 0 does nothing.
void scrambleBlock(uint8_t* data, int n, const _kqString8_allSize<50>& key);
void unscrambleBlock(uint8_t* data, int n, const _kqString8_allSize<50>& key);
