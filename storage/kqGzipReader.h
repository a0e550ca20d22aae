#pragma once
// Reads a file's content as gzip readers take it: a file that does not start with the gzip
// magic (1F 8B) is its own content; otherwise one gzip member after another, each inflated
// and held against its trailer's check value and length, and whatever follows a member
// without starting another is ignored. The content ends only where a member's stream ended
// with its trailer read and right: a file that ends before, inside a header, the data or the
// trailer, is a stream cut short, however the reads fall on the content.

#include "kqDataError.h"

#include <QString>

#include <memory>
#include <zlib.h>

class kqGzipReader {
public:
    kqGzipReader() = default;
    ~kqGzipReader();
    kqGzipReader(const kqGzipReader&) = delete;
    kqGzipReader& operator=(const kqGzipReader&) = delete;

    // Opens the file (a farm path) when it is a regular file, without waiting on a FIFO; false
    // otherwise, errno telling why.
    bool open(const QString& path);
    bool isOpen() const { return fd >= 0; }

    // Reads n bytes of the content into `into` (n at most INT_MAX): the count, less than n only
    // at the content's end, 0 there; -1 on a failure (see error()), also when some of the n
    // bytes came before it.
    int read(void* into, unsigned n);

    // zlib's code of the failure: Z_BUF_ERROR for a stream cut short, Z_DATA_ERROR for a
    // damaged one, Z_ERRNO when the file could not be read (errno tells why), Z_MEM_ERROR, or
    // Z_STREAM_ERROR when inflate stops without a reason; Z_OK without one.
    int error() const { return failure; }
    // What inflate told of a damaged stream beyond its code.
    kqStreamFault fault() const { return streamFault; }

private:
    enum class Place { fileStart, member, betweenMembers, plain, end };

    bool start();
    bool refill();
    bool lookForMember();
    int inflateInto(unsigned char* into, unsigned n);
    int copyPlain(unsigned char* into, unsigned n);
    int fail(int code);

    int fd = -1;
    Place place = Place::fileStart;
    bool fileEnded = false;
    z_stream stream{};
    bool inflateStarted = false;
    std::unique_ptr<unsigned char[]> input;
    std::unique_ptr<unsigned char[]> output;
    unsigned char* pending = nullptr;  // inflated bytes of the output buffer not yet read
    unsigned pendingCount = 0;
    int failure = Z_OK;
    kqStreamFault streamFault = kqStreamFault::none;
};
