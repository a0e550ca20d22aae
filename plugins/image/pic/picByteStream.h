#pragma once
// The bytes of the file from an offset on, read where they lie in the host's memory:
// run-length rows do not say how long they are.

#include "imageRecords.h"

#include <cstdint>
#include <span>

class PicByteStream {
public:
    PicByteStream(const _ImageMemReader& reader, int64_t offset) : bytes_(reader.bytesFrom(offset)) {}

    // False at the end of the data.
    bool next(uint8_t& byte) {
        if (next_ == bytes_.size()) return false;
        byte = bytes_[next_++];
        return true;
    }

    // The next n bytes in a row, or null (and nothing taken) when the data holds fewer;
    // never null for none.
    const uint8_t* take(int64_t n) {
        if (n < 0 || uint64_t(n) > bytes_.size() - next_) return nullptr;
        if (n == 0) return noBytes;
        const uint8_t* taken = bytes_.data() + next_;
        next_ += size_t(n);
        return taken;
    }

private:
    static constexpr uint8_t noBytes[1] = {};

    std::span<const uint8_t> bytes_;
    size_t next_ = 0;
};
