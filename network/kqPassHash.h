#pragma once
// The 16-byte digest of the login password that every message header carries in
// place of the password itself.

#include "kqString.h"

#include <cstdint>

// MD5 (RFC 1321) in its digest byte order.
struct _passHash {
    uint8_t bytes[16];
};
static_assert(sizeof(_passHash) == 16 && alignof(_passHash) == 1);

// The MD5 digest of length bytes.
void md5Digest(const uint8_t* data, unsigned length, uint8_t out[16]);

// 16 zero bytes for an empty password (not the MD5 of the empty message); otherwise the
// MD5 of the password's bytes as stored, without terminator, case or code-page change.
_passHash computePassHash(const _kqString8_allSize<50>& password);

void clearPassHash(_passHash& hash);
