#include "kqScrambledValue.h"

#include "kqCRC.h"

#include <cstring>
#include <string.h>
#include <vector>

namespace {

constexpr char tag[] = "kqCA";
constexpr int tagLength = 4;

// Each character stands for its position in the alphabet; three digits, the first the
// lowest, make one 16-bit value. A value's upper two digits together must not pass the
// bound, so that every value has exactly one spelling.
constexpr char alphabet[] = "1MT6jNumGcwlxYSe-VhtEHDp7J9q8oB_FryO0Kn4fICPakQzi5Wd23UvbRZAgXLs";
constexpr int base = sizeof alphabet - 1;
constexpr int upperDigitsBound = 1023;
static_assert(base == 64 && (upperDigitsBound + 1) * base == 65536);

// The key stream: from the check value, each step adds the addend and takes the
// remainder; the low byte of each result is the next key byte.
constexpr quint64 keyAddend = 27361;
constexpr quint64 keyModulus = 65519;

// Check value (4 bytes) and the length byte before it.
constexpr int trailerLength = 5;

int digitOf(char c) {
    const char* at = c ? std::strchr(alphabet, c) : nullptr;
    return at ? int(at - alphabet) : -1;
}

// The 16-bit values of the groups after the tag, two bytes each (little-endian) in
// work; false for a character outside the alphabet or a group past the bound.
bool decodeGroups(const char* groups, int groupCount, unsigned char* work) {
    for (int i = 0; i < groupCount; ++i) {
        const int first = digitOf(groups[3 * i]), second = digitOf(groups[3 * i + 1]), third = digitOf(groups[3 * i + 2]);
        if (first < 0 || second < 0 || third < 0) return false;
        const int upperDigits = third * base + second;
        if (upperDigits > upperDigitsBound) return false;
        const quint16 value = quint16(upperDigits * base + first);
        work[2 * i] = quint8(value & 0xFF);
        work[2 * i + 1] = quint8(value >> 8);
    }
    return true;
}

}  // namespace

bool unscramblePassword(char* text, const int& capacity, quint16* length) {
    if (capacity < tagLength || !text || std::strncmp(text, tag, tagLength) != 0) return true;
    const int textLength = length ? *length : int(strnlen(text, size_t(capacity)));
    if (textLength > capacity || (textLength - tagLength) % 3 != 0) return false;

    const int groupCount = (textLength - tagLength) / 3;
    const int workLength = 2 * groupCount;
    if (workLength < trailerLength) return false;
    // The decoded bytes hold the plain text: wiped on every way out.
    struct WipedBytes {
        std::vector<unsigned char> bytes;
        ~WipedBytes() { explicit_bzero(bytes.data(), bytes.size()); }
    } decoded{std::vector<unsigned char>(size_t(workLength), 0)};
    unsigned char* const work = decoded.bytes.data();
    if (!decodeGroups(text + tagLength, groupCount, work)) return false;

    const int decodedLength = workLength - 4;  // the plain bytes with the length byte last
    const quint32 check = quint32(work[decodedLength]) | quint32(work[decodedLength + 1]) << 8 |
                          quint32(work[decodedLength + 2]) << 16 | quint32(work[decodedLength + 3]) << 24;
    quint64 key = check;
    for (int i = 0; i < decodedLength; ++i) {
        key = (key + keyAddend) % keyModulus;
        work[i] ^= quint8(key & 0xFF);
    }

    // The length byte keeps the plain length modulo 256. The plain text must lie wholly
    // before it, so that the check never covers bytes that were not decoded.
    const auto matches = [&](unsigned plainLength) {
        return plainLength < unsigned(decodedLength) && kqCRCCalc(work, plainLength) == check;
    };
    unsigned plainLength = work[decodedLength - 1];
    if (!matches(plainLength)) {
        plainLength += 256;
        if (!matches(plainLength)) return false;
    }

    std::memcpy(text, work, plainLength);
    std::memset(text + plainLength, 0, size_t(textLength) - plainLength + 1);
    if (length) *length = quint16(plainLength);
    return true;
}
