/*
 * Scrambles and unscrambles a block in place with material derived from the key. The bytes of each
 * 64-byte block, and of a shorter last block, are moved by a key-derived permutation and XORed
 * with a byte that depends on the block number and the byte's position. KeyMaterial derives an
 * extended key of at least 16 bytes and 16 stream words from the key bytes and their CRC;
 * transform builds it once per call. Scrambling writes byte i to p[i] and unscrambling reads it
 * back from there, so with the same key and length the two calls undo each other.
 */
#include "kqScrambler.h"

#include "kqCRC.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string.h>

namespace {

constexpr char characterTable[] = "ybL1xPaVQ97HC_N03guFpBkZSvJM-8qAOIol4mhTYdj56crGKRUswfetnWEziDX2";
constexpr unsigned tableSize = sizeof characterTable - 1;
static_assert(tableSize == 64);
constexpr int blockSize = 64;
constexpr int minKeyLength = 16;
constexpr unsigned extendStep = 13;
constexpr int streamWords = 16;
constexpr unsigned streamModulus = 65521;
constexpr unsigned streamIncrement = 40503;
constexpr unsigned blockIndexFactor = 7;

using Permutation = std::array<uint8_t, blockSize>;

// Everything the key gives; wiped when it goes, since the extended key holds the password.
struct KeyMaterial {
    uint8_t extended[std::max(50, minKeyLength)];
    int extendedLength;
    unsigned words[streamWords];

    explicit KeyMaterial(const _kqString8_allSize<50>& key) {
        // The length is clamped to 0–50, so no more than 50 key bytes are read, and the CRC covers
        // the same bytes that are copied.
        const int length = std::clamp<int>(key.length, 0, 50);
        const unsigned bytes = unsigned(length);
        const unsigned crc = kqCRCCalc(reinterpret_cast<const unsigned char*>(key.data()), bytes);
        std::memcpy(extended, key.data(), size_t(length));
        // A key shorter than 16 bytes is padded from the table; each pad byte is picked by one CRC
        // byte, its position and the key length, and an empty key is padded from the CRC of no
        // bytes.
        for (int i = length; i < minKeyLength; ++i) {
            const unsigned crcByte = (crc >> (8 * (i % 4))) & 0xFF;
            extended[i] = uint8_t(characterTable[(crcByte + extendStep * unsigned(i) + bytes) % tableSize]);
        }
        extendedLength = std::max(length, minKeyLength);
        words[0] = (crc & 0xFFFF) % streamModulus;
        words[1] = (crc >> 16) % streamModulus;
        // Example: words[0] = 100 and words[1] = 200 give words[2] = (200 + 100 + 40503) mod 65521
        // = 40803; every word stays below the modulus.
        for (int k = 2; k < streamWords; ++k)
            words[k] = (words[k - 1] + words[k - 2] + streamIncrement) % streamModulus;
    }
    ~KeyMaterial() { explicit_bzero(this, sizeof *this); }
    KeyMaterial(const KeyMaterial&) = delete;
    KeyMaterial& operator=(const KeyMaterial&) = delete;

    // Where byte i of a block of n bytes goes: each step moves on through the positions
    // not yet taken by the next key character.
    Permutation permutation(int n) const {
        Permutation freePositions{}, result{};
        for (int i = 0; i < n; ++i) freePositions[i] = uint8_t(i);
        int freeCount = n, cursor = 0;
        for (int i = 0; i < n; ++i) {
            // cursor stays below freeCount, which drops by one each step, so each position is
            // taken once and the result is a permutation of 0..n-1.
            cursor = int((unsigned(cursor) + extended[i % extendedLength]) % unsigned(freeCount));
            result[i] = freePositions[cursor];
            std::memmove(&freePositions[cursor], &freePositions[cursor + 1], size_t(freeCount - cursor - 1));
            --freeCount;
        }
        return result;
    }

    uint8_t mix(unsigned block, int position) const {
        const unsigned word = words[position % streamWords];
        // Example: word 300, block 2, position 5 give 300 + 1 + 14 + 5 = 320, which & 0xFF makes
        // 64.
        return uint8_t((word + (word >> 8) + blockIndexFactor * block + unsigned(position)) & 0xFF);
    }
};

void transform(uint8_t* data, int n, const _kqString8_allSize<50>& key, bool scramble) {
    if (!data || n <= 0) return;
    const KeyMaterial material(key);
    // Full blocks share one permutation built once; only a shorter last block needs its own.
    const Permutation fullBlock = n >= blockSize ? material.permutation(blockSize) : Permutation{};
    uint8_t work[blockSize];
    unsigned block = 0;
    for (int start = 0; start < n; start += blockSize, ++block) {
        const int length = std::min(blockSize, n - start);
        const Permutation p = length == blockSize ? fullBlock : material.permutation(length);
        uint8_t* const bytes = data + start;
        std::memcpy(work, bytes, size_t(length));
        for (int i = 0; i < length; ++i) {
            // The same mix byte is XORed on both ways, so it cancels, and the gather by p[i]
            // undoes the scatter to p[i].
            if (scramble)
                bytes[p[i]] = work[i] ^ material.mix(block, i);
            else
                bytes[i] = work[p[i]] ^ material.mix(block, i);
        }
    }
}

}  // namespace

void scrambleBlock(uint8_t* data, int n, const _kqString8_allSize<50>& key) { transform(data, n, key, true); }

void unscrambleBlock(uint8_t* data, int n, const _kqString8_allSize<50>& key) { transform(data, n, key, false); }
