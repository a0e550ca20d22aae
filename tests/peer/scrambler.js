'use strict';
// The payload scrambler of docs/protocol.md ("Payload scrambler"): keyed by the login
// password, length-preserving, in place, and exactly invertible.

const { crc32 } = require('./crc32.js');

const CHARACTER_TABLE = Buffer.from('ybL1xPaVQ97HC_N03guFpBkZSvJM-8qAOIol4mhTYdj56crGKRUswfetnWEziDX2', 'latin1');
const BLOCK_SIZE = 64;
const MIN_KEY_LENGTH = 16;
const EXTEND_STEP = 13;
const STREAM_WORDS = 16;
const STREAM_MODULUS = 65521;
const STREAM_INCREMENT = 40503;
const BLOCK_INDEX_FACTOR = 7;

// Key bytes extended to MIN_KEY_LENGTH from the character table; longer keys stay as they are.
function extendKey(key, crc) {
  const extended = Buffer.alloc(Math.max(key.length, MIN_KEY_LENGTH));
  key.copy(extended);
  for (let i = key.length; i < MIN_KEY_LENGTH; i++) {
    const crcByte = (crc >>> (8 * (i % 4))) & 0xFF;
    extended[i] = CHARACTER_TABLE[(crcByte + EXTEND_STEP * i + key.length) % CHARACTER_TABLE.length];
  }
  return extended;
}

// permutation[i] is where byte i of a block of `length` bytes goes: each step moves forward
// through the positions not yet taken by the next key character.
function blockPermutation(extendedKey, length) {
  const free = Array.from({ length }, (_, position) => position);
  const permutation = new Array(length);
  let cursor = 0;
  for (let i = 0; i < length; i++) {
    cursor = (cursor + extendedKey[i % extendedKey.length]) % free.length;
    permutation[i] = free[cursor];
    free.splice(cursor, 1);
  }
  return permutation;
}

function keyStream(crc) {
  const words = [(crc & 0xFFFF) % STREAM_MODULUS, (crc >>> 16) % STREAM_MODULUS];
  while (words.length < STREAM_WORDS) {
    words.push((words[words.length - 1] + words[words.length - 2] + STREAM_INCREMENT) % STREAM_MODULUS);
  }
  return words;
}

function mixByte(words, blockIndex, position) {
  const word = words[position % STREAM_WORDS];
  return (word + (word >>> 8) + BLOCK_INDEX_FACTOR * blockIndex + position) & 0xFF;
}

// Everything one key needs; the permutation of a short last block is made on demand.
function keyMaterial(key) {
  const crc = crc32(key);
  const extendedKey = extendKey(key, crc);
  return {
    crc,
    extendedKey,
    words: keyStream(crc),
    fullBlock: blockPermutation(extendedKey, BLOCK_SIZE),
    permutation(length) { return length === BLOCK_SIZE ? this.fullBlock : blockPermutation(extendedKey, length); },
  };
}

function transform(data, key, scramble) {
  const material = keyMaterial(Buffer.from(key));
  const work = Buffer.alloc(BLOCK_SIZE);
  for (let start = 0, block = 0; start < data.length; start += BLOCK_SIZE, block++) {
    const length = Math.min(BLOCK_SIZE, data.length - start);
    const permutation = material.permutation(length);
    data.copy(work, 0, start, start + length);
    for (let i = 0; i < length; i++) {
      const mix = mixByte(material.words, block, i);
      if (scramble) data[start + permutation[i]] = work[i] ^ mix;
      else data[start + i] = work[permutation[i]] ^ mix;
    }
  }
  return data;
}

// Both work in place on a Buffer and return it; `key` is the password's bytes.
const scrambleBlock = (data, key) => transform(data, key, true);
const unscrambleBlock = (data, key) => transform(data, key, false);

module.exports = { scrambleBlock, unscrambleBlock, keyMaterial, BLOCK_SIZE };
