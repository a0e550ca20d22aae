#include "kqContainer.h"

#include "kqDataBuffer.h"
#include "kqDataError.h"
#include "kqFileHelpers.h"
#include "kqPlatformFiles.h"
#include "kqTempFile.h"
#include "kqStringQt.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>
#include <zlib.h>

namespace {

constexpr char tag[4] = {'k', 'q', 'Z', 'P'};
constexpr unsigned readStep = 0x100000;
constexpr unsigned gzipBufferBytes = 256 * 1024;
// zlib reads a request of less than twice its buffer through the buffer, into which it
// decompresses as far as the stream goes: so it meets the stream's end, checks the check
// value and the length and finds a stream cut short. A larger request is decompressed
// straight into place and stops where it is filled: a stream cut right behind it, its check
// value missing, would end like a whole one.
constexpr unsigned bufferedReadBytes = gzipBufferBytes;

// zlib's code of the stream's failure; fallback when zlib holds none (a clean end of the
// stream, or a failure zlib did not record).
int streamFailure(gzFile file, int fallback) {
    int code = Z_OK;
    gzerror(file, &code);
    return code == Z_OK ? fallback : code;
}

// What zlib's message of a data error tells beyond its code.
kqStreamFault streamFault(gzFile file) {
    int code = Z_OK;
    const char* message = gzerror(file, &code);
    if (code != Z_DATA_ERROR) return kqStreamFault::none;
    if (std::strstr(message, "incorrect length check")) return kqStreamFault::wrongLength;
    if (std::strstr(message, "unknown header flags set")) return kqStreamFault::reservedHeaderFlag;
    return kqStreamFault::none;
}

// Reads and checks the tag; 0 or the failure code.
int readTag(gzFile file) {
    char found[sizeof tag];
    if (gzread(file, found, sizeof found) != int(sizeof found)) return streamFailure(file, deEndOfFile);
    return std::memcmp(found, tag, sizeof tag) == 0 ? 0 : deWrongHeader;
}

// An open gzip file, closed on scope exit unless closed (and checked) before.
class GzFile {
public:
    // Opens a regular file for reading; a FIFO, device or folder is not opened.
    explicit GzFile(const QString& path) : GzFile(kqPlatform::openRegularFile(kqNativeFileName(path).constData(), O_RDONLY), "rb") {}
    // Takes a descriptor of its own (a dup), which gzclose closes.
    GzFile(int fd, const char* mode) : file(fd >= 0 ? gzdopen(fd, mode) : nullptr) {
        if (file)
            gzbuffer(file, gzipBufferBytes);
        else if (fd >= 0)
            ::close(fd);
    }
    ~GzFile() {
        if (!file) return;
        // A close after a failure must not replace the error the caller reports.
        const int savedErrno = errno;
        gzclose(file);
        errno = savedErrno;
    }
    GzFile(const GzFile&) = delete;
    GzFile& operator=(const GzFile&) = delete;

    bool isOpen() const { return file != nullptr; }

    bool write(const void* bytes, unsigned count) { return count == 0 || gzwrite(file, bytes, count) == int(count); }

    // The number of bytes read, -1 on a damaged stream.
    int read(void* into, unsigned count) { return gzread(file, into, count); }

    bool readExactly(void* into, unsigned count) { return read(into, count) == int(count); }

    int failure(int fallback) { return streamFailure(file, fallback); }
    gzFile handle() const { return file; }

    // Closes, reporting what the last buffered write met (a full disk shows only here).
    int close() {
        const int result = gzclose(file);
        file = nullptr;
        return result;
    }

private:
    gzFile file;
};

}  // namespace

int writeContainerFile(const QString& path, bool withTag, const void* block1, unsigned len1, const void* block2,
                       unsigned len2) {
    const QByteArray target = kqReplacementTarget(kqNativeFileName(path));
    // A read-only file is not overwritten, as it would not be when written in place.
    if (access(target.constData(), F_OK) == 0 && access(target.constData(), W_OK) != 0) return deSystem;
    kqTempFile replacement;
    const auto systemFailure = [&] {
        errno = replacement.error();
        return deSystem;
    };
    if (!replacement.createBeside(target)) return systemFailure();
    GzFile file(dup(replacement.descriptor()), "wb");
    if (!file.isOpen()) return deSystem;
    if ((withTag && !file.write(tag, sizeof tag)) || !file.write(block1, len1) || (block2 && !file.write(block2, len2)))
        return file.failure(deWrite);
    if (const int closed = file.close(); closed != Z_OK) return closed;
    return replacement.moveOver(target) ? 0 : systemFailure();
}

int writeContainerFile(const _kqString8_allSize<500>& path, bool withTag, const void* block1, unsigned len1,
                       const void* block2, unsigned len2) {
    return writeContainerFile(path.toQString(), withTag, block1, len1, block2, len2);
}

namespace {

int readRecord(GzFile& file, bool checkTag, void* record, unsigned size) {
    if (checkTag)
        if (const int code = readTag(file.handle())) return code;
    // The record counts only when the content ends with it and its stream is whole: its last
    // bytes come through zlib's buffer, and one more is asked for.
    const unsigned head = size - std::min(size, bufferedReadBytes);
    if (!file.readExactly(record, head) || !file.readExactly(static_cast<char*>(record) + head, size - head))
        return file.failure(deEndOfFile);
    char beyond;
    const int got = file.read(&beyond, 1);
    if (got > 0) return deResultSize;
    return file.failure(got == 0 ? 0 : deRead);
}

}  // namespace

int readContainerRecord(const QString& path, bool checkTag, void* record, unsigned size, kqStreamFault* fault) {
    if (fault) *fault = kqStreamFault::none;
    if (!kqFileExists(path, nullptr, nullptr)) return deNoFile;
    GzFile file(path);
    if (!file.isOpen()) return deRead;
    const int code = readRecord(file, checkTag, record, size);
    if (fault && code == Z_DATA_ERROR) *fault = streamFault(file.handle());
    return code;
}

int readContainerRecord(const _kqString8_allSize<500>& path, bool checkTag, void* record, unsigned size) {
    return readContainerRecord(path.toQString(), checkTag, record, size);
}

bool _KQ_DataBuffer::saveToFile(const _kqString8_allSize<500>& path) { return saveToFile(path.toQString()); }

bool _KQ_DataBuffer::loadFromFile(const _kqString8_allSize<500>& path) { return loadFromFile(path.toQString()); }

bool _KQ_DataBuffer::saveToFile(const QString& path) {
    const _KQ_DataBufferHeader& header = *this;
    errorCode = writeContainerFile(path, true, &header, sizeof header, block, unsigned(validBytes()));
    return errorCode == 0;
}

bool _KQ_DataBuffer::loadFromFile(const QString& path) {
    errorCode = 0;
    if (!kqFileExists(path, nullptr, nullptr)) return true;
    kqContainerReader reader;
    _KQ_DataBufferHeader& header = *this;
    if ((errorCode = reader.open(path, header))) return false;
    dataSize = readSize = readPos = inflatePos = 0;
    // The stored dataSize is not trusted: the content runs to the end of the stream, and
    // the buffer grows a step ahead of what arrived, never to what the file claims.
    int64_t total = 0;
    for (;;) {
        const int64_t room = std::min<int64_t>(readStep, capacityLimit - total);
        if (room > 0 && !grow(int(total + room))) return false;
        char probe;  // at the limit: one more byte makes the content too large
        const int got = room > 0 ? reader.readSome(block + total, unsigned(room)) : reader.readSome(&probe, 1);
        if (got < 0) {
            errorCode = reader.error();
            return false;
        }
        if (got == 0) break;
        total += got;
    }
    dataSize = readSize = int(total);
    return true;
}

kqContainerReader::~kqContainerReader() {
    if (file) gzclose(file);
}

int kqContainerReader::open(const QString& path, _KQ_DataBufferHeader& header) {
    // A header that was not read holds nothing of an earlier one.
    header = {};
    const int fd = kqPlatform::openRegularFile(kqNativeFileName(path).constData(), O_RDONLY);
    if (fd < 0 || !(file = gzdopen(fd, "rb"))) {
        if (fd >= 0) ::close(fd);
        return failure = deRead;
    }
    gzbuffer(file, gzipBufferBytes);
    if ((failure = readTag(file))) return failure;
    if (gzread(file, &header, sizeof header) != int(sizeof header)) return failure = streamFailure(file, deEndOfFile);
    return 0;
}

int kqContainerReader::readSome(void* into, unsigned n) {
    if (!file || failure) return -1;
    const int64_t room = limit - taken;
    // One byte beyond the limit tells a content that ends there from a longer one.
    const int got = gzread(file, into, unsigned(std::min<int64_t>({n, std::max<int64_t>(room, 1), bufferedReadBytes})));
    if (got <= 0) {
        // zlib ends a truncated stream like a whole one and only records the fault.
        failure = streamFailure(file, got == 0 ? 0 : deRead);
        return failure ? -1 : 0;
    }
    if (got > room) {
        failure = deNoMemory;
        return -1;
    }
    taken += got;
    return got;
}

kqStreamFault kqContainerReader::fault() const {
    return file && failure == Z_DATA_ERROR ? streamFault(file) : kqStreamFault::none;
}

bool kqContainerReader::read(void* into, unsigned n) {
    for (unsigned done = 0; done < n;) {
        const int got = readSome(static_cast<char*>(into) + done, n - done);
        if (got <= 0) return false;
        done += unsigned(got);
    }
    return true;
}

int kqContainerReader::finish() {
    char rest[64 * 1024];
    for (int got; (got = readSome(rest, sizeof rest)) != 0;)
        if (got < 0) return failure;
    return 0;
}
