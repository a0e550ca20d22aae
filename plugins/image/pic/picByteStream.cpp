/*
 * Keeps one buffered chunk of the reader's data and refills it starting at the first byte the
 * cursor has not yet consumed.
 */
#include "picByteStream.h"

#include <algorithm>

namespace {

constexpr int64_t chunkSize = 64 * 1024;

}  // namespace

bool PicByteStream::refill(int64_t n) {
    const int64_t start = offset_ - (end_ - cursor_);
    // Reads at least 64 KiB, or n if larger, capped at the data's end; fails when fewer than n
    // bytes remain.
    const int64_t size = std::min(std::max(chunkSize, n), reader_.dataSize - start);
    if (size < n) return false;
    chunk_.resize(size_t(size));
    if (!reader_.readBytesAt(chunk_.data(), size, start)) return false;
    offset_ = start + size;
    cursor_ = chunk_.data();
    end_ = cursor_ + size;
    return true;
}
