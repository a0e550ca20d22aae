#!/usr/bin/env python3
"""Scrambled configuration texts ("kqCA" + groups of three characters), written from the
description in docs/configuration.md alone; it shares nothing with the C++ reader.

    scrambled_values.py scramble   JSON   list of {"plainHex": ..., "extraGroups": n} -> list of texts
    scrambled_values.py unscramble JSON   {"capacity": c, "texts": [...]} -> list of plain hex or null

Both print one JSON list to standard output.
"""

import json
import sys
import zlib

TAG = "kqCA"
ALPHABET = "1MT6jNumGcwlxYSe-VhtEHDp7J9q8oB_FryO0Kn4fICPakQzi5Wd23UvbRZAgXLs"
BASE = len(ALPHABET)
UPPER_DIGITS_BOUND = 1023
KEY_ADDEND = 27361
KEY_MODULUS = 65519


def key_bytes(check, count):
    state = check
    for _ in range(count):
        state = (state + KEY_ADDEND) % KEY_MODULUS
        yield state & 0xFF


def scramble(plain, extra_groups=0):
    """The text for plain bytes; extra_groups adds groups of padding (two bytes each)."""
    n = len(plain)
    body_length = n + 1  # the text and its length byte
    if (body_length + 4) % 2:
        body_length += 1  # the work bytes come in pairs: one pad byte before the length byte
    body_length += 2 * extra_groups
    body = bytearray(plain) + bytearray(body_length - n - 1) + bytes([n & 0xFF])
    check = zlib.crc32(plain) & 0xFFFFFFFF
    body = bytes(b ^ k for b, k in zip(body, key_bytes(check, len(body))))
    work = body + check.to_bytes(4, "little")
    groups = []
    for i in range(0, len(work), 2):
        value = work[i] | work[i + 1] << 8
        groups.append(ALPHABET[value % BASE] + ALPHABET[value // BASE % BASE] + ALPHABET[value // (BASE * BASE)])
    return TAG + "".join(groups)


def unscramble(text, capacity):
    """The plain bytes, the text itself when it is not scrambled, None when it cannot be read."""
    raw = text.encode("latin-1")
    if capacity < 4 or not raw.startswith(TAG.encode()):
        return raw
    if len(raw) > capacity or (len(raw) - 4) % 3:
        return None
    work = bytearray()
    for i in range(4, len(raw), 3):
        digits = [ALPHABET.find(chr(c)) for c in raw[i:i + 3]]
        if min(digits) < 0 or digits[2] * BASE + digits[1] > UPPER_DIGITS_BOUND:
            return None
        value = (digits[2] * BASE + digits[1]) * BASE + digits[0]
        work += value.to_bytes(2, "little")
    if len(work) < 5:
        return None
    check = int.from_bytes(work[-4:], "little")
    body = bytes(b ^ k for b, k in zip(work[:-4], key_bytes(check, len(work) - 4)))
    n = body[-1]
    for length in (n, n + 256):
        if length < len(body) and zlib.crc32(body[:length]) & 0xFFFFFFFF == check:
            return body[:length]
    return None


def main():
    command, argument = sys.argv[1], json.loads(sys.argv[2])
    if command == "scramble":
        result = [scramble(bytes.fromhex(v["plainHex"]), v.get("extraGroups", 0)) for v in argument]
    else:
        plains = [unscramble(t, argument["capacity"]) for t in argument["texts"]]
        result = [None if p is None else p.hex() for p in plains]
    json.dump(result, sys.stdout)


if __name__ == "__main__":
    main()
