/*
 * Turns data error codes into text. The private text function maps zlib's codes -1 to -6, the
 * named kqDataErrorCode values and every code below deEndOfFile. The public dataErrorText
 * overloads cut that text into the 150-character string, and the second overload first gives a
 * known stream fault its own words.
 */
#include "kqDataError.h"

#include "kqOSError.h"

#include <string>

namespace {

std::string text(int code) {
    switch (code) {
    case 0: return "No Error";
    case -1: return std::string("Compression Error, system error;") + kqLastOSError8(-1).c_str();
    case -2: return "Compression Error, stream error";
    case -3: return "Compression Error, data CRC error";
    case -4: return "Compression Error, memory";
    case -5: return "Compression Error, buffer";
    case -6: return "Compression Error, version mismatch";
    case deNoMemory: return "Unable to allocate memory";
    case deSystem: return std::string("System error: ") + kqLastOSError8(-1).c_str();
    case deWrongHeader: return "Wrong File Header";
    case deCrc: return "CRC Error, data corrupt!";
    case deRead: return "Unable to read data from file!";
    case deWrite: return "Unable to write data into file!";
    case deResultSize: return "Decompression error, wrong result size";
    case deNoFile: return "File does not exists!";
    case deEndOfFile: return "File error: End of file reached!";
    default: break;
    }
    // Codes below deEndOfFile are counted down from it: -1003 gives "File error 3". Any other
    // unlisted code, such as -50, gives "unknown error -50".
    if (code < deEndOfFile) return "File error " + std::to_string(deEndOfFile - code);
    return "unknown error " + std::to_string(code);
}

}  // namespace

_kqString8_allSize<150> dataErrorText(int code) { return _kqString8_allSize<150>(text(code).c_str()); }

_kqString8_allSize<150> dataErrorText(int code, kqStreamFault fault) {
    switch (fault) {
    case kqStreamFault::wrongLength: return _kqString8_allSize<150>("Compression Error, data length error");
    case kqStreamFault::reservedHeaderFlag: return _kqString8_allSize<150>("Compression Error, reserved header flag set");
    case kqStreamFault::none: break;
    }
    // kqStreamFault::none falls through to the plain text of the code.
    return dataErrorText(code);
}
