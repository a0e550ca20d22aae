#pragma once
// The kqZP container: a gzip file whose content is the tag "kqZP" followed by a data
// buffer (its 32-byte header and data, see _KQ_DataBuffer::saveToFile/loadFromFile) or
// by one fixed-size record. Results are the codes of kqDataError.h. Paths are 8-bit
// (Latin-1) farm paths. Plain files that are not gzip streams are read as they are.

#include "kqString.h"

// Writes [tag] block1 [block2] with zlib's default level; block2 may be null. 0 when
// the whole file reached the disk; else deSystem (not opened), zlib's code of the
// failed write, or deWrite. A failed write leaves a truncated file.
int writeContainerFile(const _kqString8_allSize<500>& path, bool withTag, const void* block1, unsigned len1,
                       const void* block2, unsigned len2);

// Reads [tag] and exactly size bytes into the record. deNoFile without a file,
// deRead when it cannot be opened, deWrongHeader for another tag, deEndOfFile when the
// content ends before the record is whole, zlib's code for a damaged stream.
int readContainerRecord(const _kqString8_allSize<500>& path, bool checkTag, void* record, unsigned size);
