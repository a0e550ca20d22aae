'use strict';
// Turns an answer description (README.md, "Answers") into the bytes of one message: header and
// data block, with the content faults applied. How the bytes travel is delivery.js's business.

const zlib = require('node:zlib');
const { crc32 } = require('./crc32.js');
const { scrambleBlock } = require('./scrambler.js');
const { CURRENT_VERSION, headerSize, buildHeader } = require('./header.js');
const { PLAIN_UP_TO, CRC_SPAN, LIMITS } = require('./request.js');

const STATUS_ID = 10;

// What the peer writes into the header fields that describe the sender.
const PEER_SENDER = {
  senderKind: 1,
  machine: 'FarmPeer',
  verMajor: 8,
  verMinor: 0,
  verBuild: Buffer.from('03\0\0', 'latin1'),
};

// Content faults: each may change the plain data, force compression, change the compressed
// bytes (in place, or by returning others), or override header fields (given the fields
// computed so far).
const CONTENT_FAULTS = {
  wrongCrc: { header: (h) => ({ crc: (h.crc ^ 0xFFFFFFFF) >>> 0 }) },
  badZlib: {
    compress: true,
    wire: (wire, p) => {
      const at = Number(p.at ?? 0);
      const index = at < 0 ? wire.length + at : at;
      if (index >= 0 && index < wire.length) wire[index] ^= 0xFF;
    },
  },
  // The zlib stream's last `cut` bytes taken off, then the bytes of `hex` after it: sizeWire
  // counts what is sent.
  streamEnd: {
    compress: true,
    wire: (wire, p) => Buffer.concat([wire.subarray(0, Math.max(0, wire.length - Number(p.cut ?? 0))),
      Buffer.from(p.hex ?? '', 'hex')]),
  },
  wrongSizeRaw: { compress: true, header: (h, p) => ({ sizeRaw: p.sizeRaw ?? h.sizeRaw + 1 }) },
  hugeSizeRaw: { compress: true, header: (h, p) => ({ sizeRaw: p.sizeRaw ?? 2000000000 }) },
  sizeWireOverLimit: { header: (h, p) => ({ sizeWire: p.sizeWire ?? LIMITS.sizeWire + 1 }) },
  wrongHeaderVersion: { header: (h, p) => ({ version: p.version ?? 0x0D05 }) },
  wrongRecordVersion: {
    plain: (plain, p) => { if (plain.length >= 2) plain.writeUInt16LE(p.version ?? (plain.readUInt16LE(0) - 1) & 0xFFFF, 0); },
  },
  // The record cut, or padded with zeros, to `size` bytes.
  resizeData: {
    plain: (plain, p) => {
      const resized = Buffer.alloc(Math.max(0, Number(p.size ?? plain.length)));
      plain.copy(resized, 0, 0, resized.length);
      return resized;
    },
  },
  // `hex` written over the record at `at` (a field made wrong on purpose).
  patch: { plain: (plain, p) => { Buffer.from(p.hex ?? '', 'hex').copy(plain, Number(p.at ?? 0)); } },
};

function statusData({ code = 1, itemsDone = 0, itemsRefused = 0 }) {
  const data = Buffer.alloc(6);
  data.writeUInt8(code, 0);
  data.writeInt16LE(itemsDone, 2);
  data.writeInt16LE(itemsRefused, 4);
  return data;
}

function plainData(answer) {
  if (answer.status) return statusData(answer.status);
  if (Buffer.isBuffer(answer.bytes)) return answer.bytes; // a handler's record, made for this answer
  if (answer.dataHex !== undefined) return Buffer.from(answer.dataHex, 'hex');
  return Buffer.from(answer.data ?? '', 'base64');
}

// Header overrides given in JSON: byte fields come as hex text.
function headerOverrides(header = {}) {
  const overrides = { ...header };
  for (const name of ['passHash', 'verBuild']) {
    if (typeof overrides[name] === 'string') overrides[name] = Buffer.from(overrides[name], 'hex');
  }
  return overrides;
}

const deflate = (plain) => zlib.deflateSync(plain, { level: 3 });

// Compresses a handler's record ahead, for an answer built before its request comes.
function deflateAhead(answer) {
  answer.deflated = deflate(answer.bytes);
  return answer;
}

// `answer`: a queued or handler answer description; `password`: the key for `scramble`.
function buildAnswer(answer, password) {
  const fault = CONTENT_FAULTS[answer.fault] ?? {};
  const params = answer.params ?? {};
  let plain = plainData(answer);
  plain = fault.plain?.(plain, params) ?? plain;

  const compressed = plain.length === 0 || (fault.compress ?? answer.compress ?? plain.length > PLAIN_UP_TO);
  const deflatedAhead = answer.deflated && !fault.plain ? answer.deflated : null;
  const deflated = compressed && plain.length > 0 ? deflatedAhead ?? deflate(plain) : Buffer.from(plain);
  const body = fault.wire?.(deflated, params) ?? deflated;
  const crcSource = answer.crcOver === 'wire' ? body : plain;
  const crc = plain.length === 0 ? 0 : crc32(crcSource.subarray(0, CRC_SPAN));
  if (answer.scramble) scrambleBlock(body, answer.key === undefined ? password : Buffer.from(answer.key, 'latin1'));

  let header = {
    ...PEER_SENDER,
    version: CURRENT_VERSION,
    compressed: Number(compressed),
    scrambled: Number(Boolean(answer.scramble)),
    sizeWire: body.length,
    sizeRaw: plain.length,
    count: 1,
    dataType: answer.status ? STATUS_ID : answer.dataType,
    crc,
  };
  header = { ...header, ...fault.header?.(header, params), ...headerOverrides(answer.header) };
  return { header: writeHeader(header), body, fields: header };
}

// A version without a known layout still gets a header: the current layout with that word.
function writeHeader(fields) {
  if (headerSize(fields.version)) return buildHeader(fields);
  const bytes = buildHeader({ ...fields, version: CURRENT_VERSION });
  bytes.writeUInt16LE(fields.version, 0);
  return bytes;
}

module.exports = { buildAnswer, deflateAhead, CONTENT_FAULTS, STATUS_ID };
