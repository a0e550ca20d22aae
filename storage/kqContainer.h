#pragma once
// The kqZP container: a gzip file whose content is the tag "kqZP" followed by a data
// buffer (its 32-byte header and data, see _KQ_DataBuffer::saveToFile/loadFromFile) or
// by one fixed-size record. Results are the codes of kqDataError.h. Plain files that
// are not gzip streams are read as they are.
//
// Paths are farm paths as Unicode text, used whole; the 8-bit forms take the bytes of
// a Latin-1 farm path.

#include "kqString.h"

#include <QString>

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

// Reads [tag] and exactly size bytes into the record. deNoFile without a file,
// deRead when it cannot be opened, deWrongHeader for another tag, deEndOfFile when the
// content ends before the record is whole, zlib's code for a damaged stream. After a
// failure the record holds whatever arrived before it.
int readContainerRecord(const QString& path, bool checkTag, void* record, unsigned size);
int readContainerRecord(const _kqString8_allSize<500>& path, bool checkTag, void* record, unsigned size);
