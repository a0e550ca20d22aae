#include "kqGzipReader.h"

#include "kqFileHelpers.h"
#include "kqPlatformFiles.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <unistd.h>

namespace {

constexpr unsigned inputBytes = 256 * 1024;
// Reads smaller than this are served from content inflated here, larger ones are inflated
// straight into place. Large, as inflate copies the last 32 KiB it wrote into its window at
// the end of each call.
constexpr unsigned outputBytes = 512 * 1024;

}  // namespace

kqGzipReader::~kqGzipReader() {
    if (inflateStarted) inflateEnd(&stream);
    if (fd < 0) return;
    // A close after a failure must not replace the error the caller reports.
    const int savedErrno = errno;
    ::close(fd);
    errno = savedErrno;
}

bool kqGzipReader::open(const QString& path) {
    fd = kqPlatform::openRegularFile(kqNativeFileName(path).constData(), O_RDONLY);
    return fd >= 0;
}

int kqGzipReader::fail(int code) {
    failure = code;
    if (code == Z_DATA_ERROR && stream.msg) {
        if (std::strcmp(stream.msg, "incorrect length check") == 0) streamFault = kqStreamFault::wrongLength;
        if (std::strcmp(stream.msg, "unknown header flags set") == 0) streamFault = kqStreamFault::reservedHeaderFlag;
    }
    return -1;
}

bool kqGzipReader::start() {
    input.reset(new (std::nothrow) unsigned char[inputBytes]);
    output.reset(new (std::nothrow) unsigned char[outputBytes]);
    // 15 + 16: gzip members alone, their header and trailer checked, any window size.
    if (!input || !output || inflateInit2(&stream, 15 + 16) != Z_OK) {
        fail(Z_MEM_ERROR);
        return false;
    }
    inflateStarted = true;
    stream.next_in = input.get();
    return true;
}

// Fills the input buffer behind what it still holds, up to the file's end; false when the
// file cannot be read.
bool kqGzipReader::refill() {
    if (fileEnded) return true;
    if (stream.avail_in > 0) std::memmove(input.get(), stream.next_in, stream.avail_in);
    stream.next_in = input.get();
    while (stream.avail_in < inputBytes) {
        const ssize_t got = ::read(fd, input.get() + stream.avail_in, inputBytes - stream.avail_in);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            fail(Z_ERRNO);
            return false;
        }
        if (got == 0) {
            fileEnded = true;
            break;
        }
        stream.avail_in += unsigned(got);
    }
    return true;
}

// At the file's start or behind a member: another member starts, or the file is plain (at
// its start only), or the content has ended.
bool kqGzipReader::lookForMember() {
    if (stream.avail_in < 2 && !refill()) return false;
    if (stream.avail_in >= 2 && stream.next_in[0] == 0x1f && stream.next_in[1] == 0x8b) {
        inflateReset(&stream);
        place = Place::member;
    } else {
        place = place == Place::fileStart && stream.avail_in > 0 ? Place::plain : Place::end;
    }
    return true;
}

// Up to n bytes of the member: fewer where it ended, its trailer read and right; -1 on a
// failure. Only inflate's Z_STREAM_END ends a member: a file that ends first cuts it short.
int kqGzipReader::inflateInto(unsigned char* into, unsigned n) {
    stream.next_out = into;
    stream.avail_out = n;
    while (stream.avail_out > 0) {
        if (stream.avail_in == 0 && !refill()) return -1;
        if (stream.avail_in == 0) return fail(Z_BUF_ERROR);
        const int result = inflate(&stream, Z_NO_FLUSH);
        if (result == Z_STREAM_END) {
            place = Place::betweenMembers;
            break;
        }
        // Input and room were given: anything but progress is a fault.
        if (result != Z_OK) return fail(result == Z_MEM_ERROR || result == Z_DATA_ERROR ? result : Z_STREAM_ERROR);
    }
    return int(n - stream.avail_out);
}

// Up to n bytes of a plain file; 0 at its end.
int kqGzipReader::copyPlain(unsigned char* into, unsigned n) {
    if (stream.avail_in == 0 && !refill()) return -1;
    if (stream.avail_in == 0) {
        place = Place::end;
        return 0;
    }
    const unsigned count = std::min(n, stream.avail_in);
    std::memcpy(into, stream.next_in, count);
    stream.next_in += count;
    stream.avail_in -= count;
    return int(count);
}

int kqGzipReader::read(void* into, unsigned n) {
    if (failure != Z_OK) return -1;
    if (!inflateStarted && !start()) return -1;
    auto* const to = static_cast<unsigned char*>(into);
    n = std::min<unsigned>(n, INT_MAX);
    unsigned done = 0;
    // Each turn takes bytes of the file or hands out content: bounded by the file's size.
    while (done < n) {
        const unsigned wanted = n - done;
        if (pendingCount > 0) {
            const unsigned count = std::min(wanted, pendingCount);
            std::memcpy(to + done, pending, count);
            pending += count;
            pendingCount -= count;
            done += count;
            continue;
        }
        int got = 0;
        switch (place) {
        case Place::fileStart:
        case Place::betweenMembers:
            if (!lookForMember()) return -1;
            break;
        case Place::plain:
            if ((got = copyPlain(to + done, wanted)) < 0) return -1;
            break;
        case Place::member:
            if (wanted >= outputBytes) {
                if ((got = inflateInto(to + done, wanted)) < 0) return -1;
                break;
            }
            if ((got = inflateInto(output.get(), outputBytes)) < 0) return -1;
            pending = output.get();
            pendingCount = unsigned(got);
            got = 0;
            break;
        case Place::end: return int(done);
        }
        done += unsigned(got);
    }
    return int(done);
}
