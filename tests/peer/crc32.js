'use strict';
// CRC-32 as zlib computes it (reflected polynomial 0xEDB88320, initial value and final XOR
// 0xFFFFFFFF). Written out because zlib.crc32 is missing from early Node 20 releases.

const TABLE = new Uint32Array(256).map((_, index) => {
  let c = index;
  for (let bit = 0; bit < 8; bit++) c = c & 1 ? 0xEDB88320 ^ (c >>> 1) : c >>> 1;
  return c;
});

function crc32(bytes) {
  let crc = 0xFFFFFFFF;
  for (const b of bytes) crc = TABLE[(crc ^ b) & 0xFF] ^ (crc >>> 8);
  return (crc ^ 0xFFFFFFFF) >>> 0;
}

module.exports = { crc32 };
