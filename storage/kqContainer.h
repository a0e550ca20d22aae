#pragma once
// The kqZP container: a gzip file whose content is the tag "kqZP" followed by a data
// buffer (its 32-byte header and data, see _KQ_DataBuffer::saveToFile/loadFromFile) or
// by one fixed-size record. Results are the codes of kqDataError.h. Files are read as
// gzip readers take them (kqGzipReader.h): plain files that are not gzip streams as they
// are, a gzip stream only whole.
//
// Paths are farm paths as Unicode text, used whole; the 8-bit forms take the bytes of
// a Latin-1 farm path.

#include "kqDataBuffer.h"
#include "kqDataError.h"
#include "kqGzipReader.h"
#include "kqString.h"

#include <QString>

#include <cstdint>
#include <zlib.h>

// Writes [tag] block1 [block2] with zlib's default level; block2 may be null. The file
// is written beside the target under a temporary name and renamed over it only after
// the compressed stream was closed without error and reached the disk, so a failed
// write leaves an existing file as it was (kqTempFile.h). 0 on success; else
// deSystem (no temporary file, a read-only target, or the final rename failed; the OS
// error tells why), zlib's code of the failed write, or deWrite.
int writeContainerFile(const QString& path, bool withTag, const void* block1, unsigned len1, const void* block2,
                       unsigned len2);
int writeContainerFile(const _kqString8_allSize<500>& path, bool withTag, const void* block1, unsigned len1,
                       const void* block2, unsigned len2);

// Reads [tag] and exactly size bytes into the record, which must end the content. deNoFile
// without a file, deRead when it cannot be opened, deWrongHeader for another tag,
// deEndOfFile when the content ends before the record is whole, deResultSize when it goes
// on after it, zlib's code for a damaged stream (a wrong check value or length: Z_DATA_ERROR;
// a stream cut short, in its trailer too: Z_BUF_ERROR), also after the record's last byte.
// After a failure the record holds whatever arrived before it. `fault`, when given, gets what
// zlib told of a damaged stream beyond its code.
int readContainerRecord(const QString& path, bool checkTag, void* record, unsigned size,
                        kqStreamFault* fault = nullptr);
int readContainerRecord(const _kqString8_allSize<500>& path, bool checkTag, void* record, unsigned size);

// Reads a buffer container's content piece by piece, so that a reader keeps only what it
// takes from the file, never the whole content besides. The file is opened only when it
// is a regular file (a FIFO would block the open). The content, however long its stream
// claims to be, is read up to a limit: whatever lies beyond it makes the file too large.
class kqContainerReader {
public:
    explicit kqContainerReader(int64_t contentLimit = _KQ_DataBuffer::capacityLimit) : limit(contentLimit) {}
    kqContainerReader(const kqContainerReader&) = delete;
    kqContainerReader& operator=(const kqContainerReader&) = delete;

    // Opens the file, reads and checks the tag and then the stored header. 0, or the code:
    // deRead (the OS error tells why) when it cannot be opened, deWrongHeader, or zlib's
    // code of a damaged stream (deEndOfFile when the stream ends cleanly before). The header
    // is zeroed first: a failed open leaves nothing of an earlier one.
    int open(const QString& path, _KQ_DataBufferHeader& header);

    // Up to n bytes of the data: the count, 0 at the end of the content, -1 on a failure
    // (see error()). The content past the limit counts as a failure (deNoMemory).
    int readSome(void* into, unsigned n);

    // Exactly n bytes; false at the end of the content (error() 0) or on a failure.
    bool read(void* into, unsigned n);

    // Reads what is left to the end of the content; 0, or the failure code.
    int finish();

    // Code of the last failure; 0 when the content just ended.
    int error() const { return failure; }
    // What zlib told of that failure beyond its code.
    kqStreamFault fault() const;
    // Data bytes read so far.
    int64_t consumed() const { return taken; }

private:
    kqGzipReader file;
    int64_t limit;
    int64_t taken = 0;
    int failure = 0;
};
