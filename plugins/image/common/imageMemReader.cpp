// The plug-in side of the host's memory reader: bounds-checked reads over the file's
// bytes, a read position, and the byte-order rule of the typed reads.

#include "imageRecords.h"

#include <algorithm>

namespace {

uint32_t reversed(uint32_t value) { return __builtin_bswap32(value); }
uint16_t reversed(uint16_t value) { return __builtin_bswap16(value); }

// A value is reversed when the order asked for differs from the reader's byte order.
template <typename T>
bool readOrderedAt(const _ImageMemReader& reader, T& value, int64_t offset, uint8_t order) {
    T raw;
    if (!reader.readBytesAt(&raw, sizeof raw, offset)) return false;
    value = order == reader.byteOrder ? raw : reversed(raw);
    return true;
}

}  // namespace

bool _ImageMemReader::holds(int64_t offset, int64_t n) const {
    return data && offset >= 0 && n >= 0 && offset <= dataSize && n <= dataSize - offset;
}

bool _ImageMemReader::readBytesAt(void* dst, int64_t n, int64_t offset) const {
    if (!dst || !holds(offset, n)) return false;
    std::copy_n(data + offset, n, static_cast<uint8_t*>(dst));
    return true;
}

bool _ImageMemReader::readU32At(uint32_t& value, int64_t offset, uint8_t order) const {
    return readOrderedAt(*this, value, offset, order);
}

bool _ImageMemReader::readU16At(uint16_t& value, int64_t offset, uint8_t order) const {
    return readOrderedAt(*this, value, offset, order);
}

bool _ImageMemReader::readU8At(uint8_t& value, int64_t offset) const {
    return readBytesAt(&value, 1, offset);
}

bool _ImageMemReader::readBytes(void* dst, int64_t n) {
    if (!readBytesAt(dst, n, position)) return false;
    position += n;
    return true;
}

bool _ImageMemReader::readU32(uint32_t& value, uint8_t order) {
    if (!readU32At(value, position, order)) return false;
    position += 4;
    return true;
}

// Unlike the other reads, a failed 16-bit read clears its target.
bool _ImageMemReader::readU16(uint16_t& value, uint8_t order) {
    if (!readU16At(value, position, order)) {
        value = 0;
        return false;
    }
    position += 2;
    return true;
}

bool _ImageMemReader::readU8(uint8_t& value) {
    return readBytes(&value, 1);
}

bool _ImageMemReader::readBlock(void* dst, int16_t n) {
    return n > 0 && readBytes(dst, n);
}

bool _ImageMemReader::seek(int64_t offset) {
    if (offset < 0 || offset > dataSize) return false;
    position = offset;
    return true;
}

// Forward, a skip that reaches the end stops there and reports false, so a caller can
// tell that nothing is left to read; backward, one that would pass the start fails.
bool _ImageMemReader::skip(int64_t delta) {
    const __int128 target = __int128(position) + delta;
    if (delta < 0) {
        if (target < 0) return false;
        position = int64_t(target);
        return true;
    }
    if (delta > 0 && target >= dataSize) {
        position = dataSize;
        return false;
    }
    position = int64_t(target);
    return true;
}

std::span<const uint8_t> _ImageMemReader::bytesFrom(int64_t offset) const {
    if (!holds(offset, 0)) return {};
    return {data + offset, size_t(dataSize - offset)};
}
