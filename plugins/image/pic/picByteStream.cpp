#include "picByteStream.h"

#include <algorithm>

namespace {

constexpr int64_t chunkSize = 64 * 1024;

}  // namespace

bool PicByteStream::refill() {
    const int64_t size = std::min(chunkSize, reader_.dataSize - offset_);
    if (size <= 0) return false;
    chunk_.resize(size_t(size));
    if (!reader_.readBytesAt(chunk_.data(), size, offset_)) return false;
    offset_ += size;
    cursor_ = chunk_.data();
    end_ = cursor_ + size;
    return true;
}
