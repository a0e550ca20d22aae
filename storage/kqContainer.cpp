#include "kqContainer.h"

#include "kqDataBuffer.h"
#include "kqDataError.h"
#include "kqFileHelpers.h"
#include "kqGzipReader.h"
#include "kqTempFile.h"
#include "kqStringQt.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <unistd.h>
#include <zlib.h>

namespace {

constexpr char tag[4] = {'k', 'q', 'Z', 'P'};
constexpr unsigned readStep = 0x100000;
constexpr unsigned gzipBufferBytes = 256 * 1024;

// An open gzip file for writing, closed on scope exit unless closed (and checked) before.
class GzFile {
public:
    // Takes a descriptor of its own (a dup), which gzclose closes.
    explicit GzFile(int fd) : file(fd >= 0 ? gzdopen(fd, "wb") : nullptr) {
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

    // zlib's code of the failed write; fallback when zlib holds none.
    int failure(int fallback) {
        int code = Z_OK;
        gzerror(file, &code);
        return code == Z_OK ? fallback : code;
    }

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
    GzFile file(dup(replacement.descriptor()));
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

// Reads exactly n bytes; 0, the stream's failure, or deEndOfFile when the content ends before.
int readExactly(kqGzipReader& file, void* into, unsigned n) {
    const int got = file.read(into, n);
    if (got < 0) return file.error();
    return unsigned(got) == n ? 0 : deEndOfFile;
}

// Reads and checks the tag; 0 or the failure code.
int readTag(kqGzipReader& file) {
    char found[sizeof tag];
    if (const int code = readExactly(file, found, sizeof found)) return code;
    return std::memcmp(found, tag, sizeof tag) == 0 ? 0 : deWrongHeader;
}

int readRecord(kqGzipReader& file, bool checkTag, void* record, unsigned size) {
    if (checkTag)
        if (const int code = readTag(file)) return code;
    if (const int code = readExactly(file, record, size)) return code;
    // The record counts only when the content ends with it and its stream is whole: one more
    // byte is asked for, which reads the stream to its end.
    char beyond;
    const int got = file.read(&beyond, 1);
    if (got > 0) return deResultSize;
    return got == 0 ? 0 : file.error();
}

}  // namespace

int readContainerRecord(const QString& path, bool checkTag, void* record, unsigned size, kqStreamFault* fault) {
    if (fault) *fault = kqStreamFault::none;
    if (!kqFileExists(path, nullptr, nullptr)) return deNoFile;
    kqGzipReader file;
    if (!file.open(path)) return deRead;
    const int code = readRecord(file, checkTag, record, size);
    if (fault) *fault = file.fault();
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

int kqContainerReader::open(const QString& path, _KQ_DataBufferHeader& header) {
    // A header that was not read holds nothing of an earlier one.
    header = {};
    if (!file.open(path)) return failure = deRead;
    if ((failure = readTag(file))) return failure;
    return failure = readExactly(file, &header, sizeof header);
}

int kqContainerReader::readSome(void* into, unsigned n) {
    if (!file.isOpen() || failure) return -1;
    const int64_t room = limit - taken;
    // One byte beyond the limit tells a content that ends there from a longer one.
    const int got = file.read(into, unsigned(std::min<int64_t>(n, std::max<int64_t>(room, 1))));
    if (got < 0) {
        failure = file.error();
        return -1;
    }
    if (got > room) {
        failure = deNoMemory;
        return -1;
    }
    taken += got;
    return got;
}

kqStreamFault kqContainerReader::fault() const { return file.fault(); }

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
