#pragma once
// _JobListStream: the job-list answer's zlib stream, inflated piece by piece out of the
// receive buffer by the buffer's own inflateNext (inflated, the answer is many times what
// travelled). Each piece tells whether it came whole, whether the stream ended or its
// bytes ran out before it (the answer is shorter than its reader expects), or whether the
// data is corrupt; finish() tells whether the stream ends exactly where its reader
// expects it to, with its check value right and no byte after it. The first reading
// computes the check value itself, where zeros cost no more than comparing them (most of
// an answer is unused entries); rewind() starts again from the first byte, for a second
// reading of an answer the first one found whole, which checks nothing again.

#include "kqDataBuffer.h"

#include <cstdint>
#include <vector>
#include <zlib.h>

class _JobListStream {
public:
    enum Outcome { complete, sizeDiffers, corrupt };

    // Reads the buffer's valid bytes; the buffer must outlive the stream.
    explicit _JobListStream(_KQ_DataBuffer& source);
    ~_JobListStream();
    _JobListStream(const _JobListStream&) = delete;
    _JobListStream& operator=(const _JobListStream&) = delete;

    // False when zlib could not start or there are no bytes to read.
    bool begun() const { return started && buffer.validBytes() > 0; }

    // Exactly n bytes into target. A fault zlib finds only after the piece came whole
    // (a wrong check value) is told by finish().
    Outcome read(void* target, unsigned n);
    // n bytes that nobody reads, through a small window.
    Outcome skip(int64_t n);
    // After the last byte expected: complete when the stream ends right there with its
    // check value right and the data ends with it; sizeDiffers when the stream goes on, or
    // stops without its end; corrupt for a wrong check value or bytes after the end.
    Outcome finish();
    // Back to the first byte, keeping zlib's memory. Only for a stream zlib found sound.
    void rewind();

private:
    _KQ_DataBuffer& buffer;
    z_stream stream{};
    bool started;
    bool ended = false;
    bool broken = false;  // zlib refused the data and ended the stream, or its check value is wrong
    bool checking = true;  // the check value is computed (the first reading)
    uLong check = adler32(0, nullptr, 0);  // of the bytes inflated so far
    std::vector<char> window;

    // The check value at the stream's end, as it came.
    uLong checkValueRead() const;
};
