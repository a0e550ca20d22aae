#pragma once
// The bytes of the file from an offset on, one at a time, read from the host's reader in
// chunks: run-length rows do not say how long they are.

#include "imageRecords.h"

#include <cstdint>
#include <vector>

class PicByteStream {
public:
    PicByteStream(const _ImageMemReader& reader, int64_t offset) : reader_(reader), offset_(offset) {}

    // False at the end of the data.
    bool next(uint8_t& byte) {
        if (cursor_ == end_ && !refill()) return false;
        byte = *cursor_++;
        return true;
    }

private:
    bool refill();

    const _ImageMemReader& reader_;
    int64_t offset_;  // where the next chunk starts
    std::vector<uint8_t> chunk_;
    const uint8_t* cursor_ = nullptr;
    const uint8_t* end_ = nullptr;
};
