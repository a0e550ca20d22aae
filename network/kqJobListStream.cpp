#include "kqJobListStream.h"

#include <algorithm>

namespace {

constexpr unsigned windowSize = 1 << 16;

}  // namespace

_JobListStream::_JobListStream(_KQ_DataBuffer& buffer) {
    stream.next_in = reinterpret_cast<Bytef*>(buffer.data());
    stream.avail_in = buffer.data() ? unsigned(std::clamp(buffer.dataSize, 0, buffer.capacity())) : 0;
    started = inflateInit(&stream) == Z_OK;
}

_JobListStream::~_JobListStream() {
    if (started) inflateEnd(&stream);
}

_JobListStream::Outcome _JobListStream::read(void* target, unsigned n) {
    if (!started) return corrupt;
    stream.next_out = static_cast<Bytef*>(target);
    stream.avail_out = n;
    // Every round either fills the piece, ends the stream, fails, or takes more input.
    while (stream.avail_out > 0 && !ended) {
        const int result = inflate(&stream, Z_NO_FLUSH);
        if (result == Z_STREAM_END)
            ended = true;
        else if (result == Z_BUF_ERROR)  // no progress possible: the bytes ran out
            break;
        else if (result != Z_OK)
            return corrupt;
    }
    return stream.avail_out == 0 ? complete : sizeDiffers;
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
