// Integer fields of files built in tests, in either byte order.

#include "imagePluginTesting.h"

namespace {

// Writes the low `size` bytes of value at offset: byte i takes the shift 8*(size-1-i) when
// bigEndian, 8*i otherwise, so 0x1234 as two big-endian bytes gives 0x12, 0x34. Bits above size
// bytes are dropped, and at() throws std::out_of_range when the field runs past the vector's end.
void put(std::vector<uint8_t>& bytes, size_t offset, uint32_t value, int size, bool bigEndian) {
    for (int i = 0; i < size; ++i) bytes.at(offset + size_t(i)) = uint8_t(value >> 8 * (bigEndian ? size - 1 - i : i));
}

}  // namespace

void appendBigEndian16(std::vector<uint8_t>& bytes, uint32_t value) {
    // The vector grows first so that the put fills its new last two bytes rather than writing past
    // the end.
    bytes.resize(bytes.size() + 2);
    putBigEndian16(bytes, bytes.size() - 2, value);
}

void appendBigEndian32(std::vector<uint8_t>& bytes, uint32_t value) {
    // Grown by four first, for the same reason, so the field becomes the last four bytes.
    bytes.resize(bytes.size() + 4);
    putBigEndian32(bytes, bytes.size() - 4, value);
}

void putBigEndian16(std::vector<uint8_t>& bytes, size_t offset, uint32_t value) { put(bytes, offset, value, 2, true); }
void putBigEndian32(std::vector<uint8_t>& bytes, size_t offset, uint32_t value) { put(bytes, offset, value, 4, true); }
void putLittleEndian16(std::vector<uint8_t>& bytes, size_t offset, uint32_t value) { put(bytes, offset, value, 2, false); }
void putLittleEndian32(std::vector<uint8_t>& bytes, size_t offset, uint32_t value) { put(bytes, offset, value, 4, false); }
