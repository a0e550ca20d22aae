/*
 * Computes zlib CRC-32 checksums and sizes the buffer reserved for compressing n bytes.
 */
#include "kqCRC.h"

#include <zlib.h>

unsigned int kqCRCCalc(const unsigned char* data, const unsigned int& len) {
    return unsigned(crc32_z(0, data, len));
}

unsigned compressBufferSize(unsigned n) {
    if (n < 0x3200000u) return n + n / 16384 + n / 4096 + 211;
    if (n < 0x6400000u) return (2 * n) / 3;
    return n / 2;
}
