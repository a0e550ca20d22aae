#include "kqJobListStream.h"

#include <algorithm>

namespace {

constexpr unsigned windowSize = 1 << 16;

}  // namespace

_JobListStream::_JobListStream(_KQ_DataBuffer& source) : buffer(source), started(source.inflateBegin(stream)) {}

_JobListStream::~_JobListStream() {
    if (started) buffer.inflateFinish(stream);
}

_JobListStream::Outcome _JobListStream::read(void* target, unsigned n) {
    if (!started) return corrupt;
    auto* out = static_cast<Bytef*>(target);
    unsigned left = n;
    // Every round either fills the piece, ends the stream, fails, or takes more input.
    while (left > 0 && !ended) {
        int result = Z_OK;
        if (!buffer.inflateNext(stream, out, left, &result)) return result == Z_BUF_ERROR ? sizeDiffers : corrupt;
        out = stream.next_out;
        left = stream.avail_out;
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
    if (more == corrupt) return corrupt;
    return more == sizeDiffers && ended ? complete : sizeDiffers;
}
