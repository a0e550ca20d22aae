#pragma once
// Integer fields of a header already copied into memory, in the file's byte order.

#include <bit>
#include <cstdint>

inline uint16_t littleEndianU16(const uint8_t* bytes) {
    return uint16_t(bytes[0] | bytes[1] << 8);
}

inline uint32_t littleEndianU32(const uint8_t* bytes) {
    return uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24;
}

inline uint16_t bigEndianU16(const uint8_t* bytes) {
    return uint16_t(bytes[0] << 8 | bytes[1]);
}

inline uint32_t bigEndianU32(const uint8_t* bytes) {
    return uint32_t(bytes[0]) << 24 | uint32_t(bytes[1]) << 16 | uint32_t(bytes[2]) << 8 | uint32_t(bytes[3]);
}

// A field of a big-endian file copied into a record, turned into the machine's order.
static_assert(std::endian::native == std::endian::little);

inline uint16_t fromBigEndian(uint16_t value) {
    return __builtin_bswap16(value);
}

inline uint32_t fromBigEndian(uint32_t value) {
    return __builtin_bswap32(value);
}
