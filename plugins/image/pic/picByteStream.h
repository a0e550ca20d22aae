#pragma once
// The bytes of the file from an offset on, read from the host's reader in chunks:
// run-length rows do not say how long they are.

#include "imageRecords.h"

#include <cstdint>
#include <vector>

class PicByteStream {
public:
    PicByteStream(const _ImageMemReader& reader, int64_t offset) : reader_(reader), offset_(offset) {}

    // False at the end of the data.
    bool next(uint8_t& byte) {
        if (cursor_ == end_ && !refill(1)) return false;
        byte = *cursor_++;
        return true;
    }

    // The next n bytes in a row, or null (and nothing taken) when the data holds fewer.
    const uint8_t* take(int64_t n) {
        if (end_ - cursor_ < n && !refill(n)) return nullptr;
        const uint8_t* bytes = cursor_;
        cursor_ += n;
        return bytes;
    }

private:
    // Reads a chunk of at least n bytes from the first unread byte on.
    bool refill(int64_t n);

    // Before the first chunk: no bytes, at an address that take(0) can answer.
    static constexpr uint8_t noBytes[1] = {};

    const _ImageMemReader& reader_;
    int64_t offset_;  // the file offset of end_
    std::vector<uint8_t> chunk_;
    const uint8_t* cursor_ = noBytes;
    const uint8_t* end_ = noBytes;
};
