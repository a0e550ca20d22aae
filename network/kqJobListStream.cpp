#include "kqJobListStream.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr unsigned windowSize = 1 << 16;
// What inflated bytes are compared with: most of a job-list answer is unused entries.
constexpr Bytef zeros[windowSize] = {};
constexpr uLong adlerBase = 65521;

// The Adler-32 check value after n more bytes. Over zeros it follows from their count
// (the sum stays, the sum of sums grows by it once per byte), where zlib's adler32 would
// read every byte: the unused entries of an answer are checked at the speed of memcmp.
uLong checkValueAfter(uLong check, const Bytef* bytes, size_t n) {
    for (size_t done = 0; done < n;) {
        const size_t piece = std::min<size_t>(n - done, windowSize);
        if (std::memcmp(bytes + done, zeros, piece) == 0)
            check = adler32_combine(check, ((piece % adlerBase) << 16) | 1, z_off_t(piece));
        else
            check = adler32_z(check, bytes + done, piece);
        done += piece;
    }
    return check;
}

}  // namespace

_JobListStream::_JobListStream(_KQ_DataBuffer& source) : buffer(source), started(source.inflateBegin(stream)) {
    // The check value is computed here, not by zlib (checkValueAfter).
    if (started) inflateValidate(&stream, 0);
}

_JobListStream::~_JobListStream() {
    if (started) buffer.inflateFinish(stream);  // zlib takes a stream it ended already
}

_JobListStream::Outcome _JobListStream::read(void* target, unsigned n) {
    if (!started || broken) return corrupt;
    auto* out = static_cast<Bytef*>(target);
    unsigned left = n;
    // Every round either fills the piece, ends the stream, fails, or takes more input.
    while (left > 0 && !ended) {
        int result = Z_OK;
        const bool inflated = buffer.inflateNext(stream, out, left, &result);
        if (!inflated && result == Z_BUF_ERROR) break;  // the bytes ran out before: nothing inflated
        const Bytef* const produced = out;
        out = stream.next_out;
        left = stream.avail_out;
        if (checking) check = checkValueAfter(check, produced, size_t(out - produced));
        // inflateNext ended the stream (or it was never sound), or the check value that
        // ends it is wrong: the fault comes after the bytes inflated.
        if (!inflated || (result == Z_STREAM_END && checking && check != checkValueRead())) {
            broken = true;
            return left == 0 ? complete : corrupt;
        }
        if (result == Z_STREAM_END)
            ended = true;
        else if (result == Z_BUF_ERROR)  // no progress possible: the bytes ran out
            break;
    }
    return left == 0 ? complete : sizeDiffers;
}

_JobListStream::Outcome _JobListStream::skip(int64_t n) {
    window.resize(windowSize);
    for (; n > 0; n -= windowSize) {
        const Outcome outcome = read(window.data(), unsigned(std::min<int64_t>(n, windowSize)));
        if (outcome != complete) return outcome;
    }
    return complete;
}

_JobListStream::Outcome _JobListStream::finish() {
    char probe;
    const Outcome more = read(&probe, 1);
    if (more == corrupt || broken) return corrupt;
    if (more == complete || !ended) return sizeDiffers;
    return buffer.inflatePos == buffer.validBytes() ? complete : corrupt;
}

uLong _JobListStream::checkValueRead() const {
    // The stream ended: its last four bytes, the check value (big-endian), were the last
    // taken from the buffer.
    const auto* end = reinterpret_cast<const Bytef*>(buffer.data()) + buffer.inflatePos;
    return uLong(end[-4]) << 24 | uLong(end[-3]) << 16 | uLong(end[-2]) << 8 | uLong(end[-1]);
}

void _JobListStream::rewind() {
    inflateReset(&stream);
    buffer.inflatePos = 0;
    ended = false;
    checking = false;  // the first reading checked it
}
