#include "kqJobListStream.h"

#include <algorithm>

namespace {

constexpr unsigned windowSize = 1 << 16;

}  // namespace

_JobListStream::_JobListStream(_KQ_DataBuffer& source) : buffer(source), started(source.inflateBegin(stream)) {}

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
        out = stream.next_out;
        left = stream.avail_out;
        if (!inflated && result == Z_BUF_ERROR) break;  // the bytes ran out
        if (!inflated) {
            broken = true;  // inflateNext ended the stream (or it was never sound)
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

void _JobListStream::rewind() {
    inflateReset(&stream);
    buffer.inflatePos = 0;
    ended = false;
}
