#pragma once
// CRC-32 of the wire header and the server statistics file, and the room to reserve
// for a compression.

// The CRC-32 of ISO-HDLC (zlib's crc32): reflected polynomial 0x04C11DB7, initial value
// and final XOR 0xFFFFFFFF. 0 bytes give 0; "123456789" gives 0xCBF43926.
unsigned int kqCRCCalc(const unsigned char* data, const unsigned int& len);

// Bytes to reserve for the compressed form of n bytes: n + n/16384 + n/4096 + 211 below
// 50 MiB, 2n/3 below 100 MiB, n/2 from there (32-bit arithmetic). Above 50 MiB this is
// less than n: a compression that does not fit fails in the caller.
unsigned compressBufferSize(unsigned n);
