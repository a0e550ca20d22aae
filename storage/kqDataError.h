#pragma once
// Error codes of the data buffer, the compressed container and the data files built
// on them, with one text table. -1 to -6 are zlib's own codes (Z_ERRNO .. Z_VERSION_ERROR).

#include "kqString.h"

enum kqDataErrorCode : int {
    deNoError = 0,
    deNoMemory = -100,    // also a size beyond the buffer's limit
    deSystem = -101,      // the file could not be opened; the OS error tells why
    deWrongHeader = -102,
    deCrc = -103,
    deRead = -104,
    deWrite = -105,
    deResultSize = -106,
    deNoFile = -107,
    deEndOfFile = -1000,  // the data ended before a whole record arrived
};

// The text of a code, cut at 150. The system-error texts (-1, -101) end with the
// calling thread's last OS error.
_kqString8_allSize<150> dataErrorText(int code);

// Two faults of a gzip stream that zlib reports with the code of any damaged stream
// (Z_DATA_ERROR), whose text calls it a data CRC error: a member's length that is not its
// content's, and a flag in a member's header that no gzip writer sets.
enum class kqStreamFault { none, wrongLength, reservedHeaderFlag };

// The text of a code, or the fault's own words when the reader knows it.
_kqString8_allSize<150> dataErrorText(int code, kqStreamFault fault);
