'use strict';
// Reads one request from a connection and checks it against docs/protocol.md. Every deviation
// becomes a line in `problems`; the first one also sets `refusal`, the answer code that the
// peer gives when no scripted answer takes precedence.

const zlib = require('node:zlib');
const crypto = require('node:crypto');
const { crc32 } = require('./crc32.js');
const { unscrambleBlock } = require('./scrambler.js');
const { CURRENT_VERSION, headerSize, parseHeader, dataTypeName } = require('./header.js');

const LIMITS = {
  sizeWire: 262144000, // the largest data block a reader accepts
  requestSizeRaw: 16 * 1024 * 1024, // far above the largest request (1,531,008 bytes)
  holdMs: 60000, // nothing waits longer than this for the other side
};
const PLAIN_UP_TO = 40;
const CRC_SPAN = 1024;
const SENDER_KIND = 17;
const VERSION_BYTES = '080030330000';

const CODE = { versionIncompatible: 2, transferError: 3, authorization: 11, crcError: 17 };

function passHash(password) {
  if (password.length === 0) return Buffer.alloc(16);
  return crypto.createHash('md5').update(password).digest();
}

class RequestRecord {
  constructor(index) {
    this.index = index;
    this.header = null;
    this.headerHex = null;
    this.wire = null;
    this.data = null;
    this.problems = [];
    this.refusal = null;
    this.answer = null;
    this.decoded = null; // what the request's handler read of its record
  }

  problem(text, code = CODE.transferError) {
    this.problems.push(text);
    this.refusal ??= code;
  }

  // Without payloads: `wire` and `data` left out (a command's record can be megabytes).
  toJSON({ payloads = true } = {}) {
    const header = this.header && Object.fromEntries(Object.entries(this.header)
      .map(([name, value]) => [name, Buffer.isBuffer(value) ? value.toString('hex') : value]));
    return {
      index: this.index,
      header,
      headerHex: this.headerHex,
      ...(payloads && {
        wire: this.wire?.toString('base64') ?? null,
        data: this.data?.toString('base64') ?? null,
      }),
      problems: this.problems,
      refusal: this.refusal,
      answer: this.answer,
      decoded: this.decoded,
    };
  }
}

function checkHeaderFields(record, header, password, expectScrambled) {
  const expected = { count: 1, senderKind: SENDER_KIND, reservedWord: 0 };
  for (const [name, value] of Object.entries(expected)) {
    if (header[name] !== value) record.problem(`${name} ${header[name]}, expected ${value}`);
  }
  const versionBytes = Buffer.from([header.verMajor, header.verMinor, ...header.verBuild]).toString('hex');
  if (versionBytes !== VERSION_BYTES) record.problem(`version bytes ${versionBytes}, expected ${VERSION_BYTES}`);
  for (const flag of ['compressed', 'scrambled']) {
    if (header[flag] > 1) record.problem(`${flag} byte ${header[flag]}`);
  }
  const n = header.sizeRaw;
  const plainRule = n === 0 ? { compressed: 1, sizeWire: 0, crc: 0 }
    : n <= PLAIN_UP_TO ? { compressed: 0, sizeWire: n } : { compressed: 1 };
  for (const [name, value] of Object.entries(plainRule)) {
    if (header[name] !== value) record.problem(`compression rule: sizeRaw ${n} with ${name} ${header[name]}, expected ${value}`);
  }
  if (expectScrambled !== undefined && header.scrambled !== Number(expectScrambled && password.length > 0)) {
    record.problem(`scrambled ${header.scrambled} for ${dataTypeName(header.dataType)} ${password.length ? 'with' : 'without'} a password`);
  }
  if (!header.passHash.equals(passHash(password))) record.problem('passHash does not match the password', CODE.authorization);
}

// The plain data of a wire block, or null (with a problem noted) when it cannot be decoded.
function decodeData(record, header, wire, password) {
  let bytes = Buffer.from(wire);
  if (header.scrambled) {
    if (password.length === 0) { record.problem('scrambled without a password'); return null; }
    unscrambleBlock(bytes, password);
  }
  if (header.compressed && bytes.length > 0) {
    try {
      bytes = zlib.inflateSync(bytes, { maxOutputLength: header.sizeRaw + 1 });
    } catch (error) {
      record.problem(`zlib: ${error.message}`);
      return null;
    }
  }
  if (bytes.length !== header.sizeRaw) record.problem(`data of ${bytes.length} bytes, sizeRaw ${header.sizeRaw}`);
  const crc = crc32(bytes.subarray(0, CRC_SPAN));
  if (crc !== header.crc) record.problem(`crc 0x${header.crc.toString(16)}, data gives 0x${crc.toString(16)}`, CODE.crcError);
  return bytes;
}

// Reads header and data within `deadline`. `complete` is false when the connection ended or
// stalled before a whole request came (there is then no one to answer).
async function readRequest(reader, record, { password, expectScrambled, deadline }) {
  const start = await reader.read(2, deadline);
  if (start.length < 2) { record.problem('no request received'); return false; }
  const version = start.readUInt16LE(0);
  const size = headerSize(version);
  if (!size) { record.problem(`unknown header version 0x${version.toString(16)}`, CODE.versionIncompatible); return true; }
  const rest = await reader.read(size - 2, deadline);
  const headerBytes = Buffer.concat([start, rest]);
  record.headerHex = headerBytes.toString('hex');
  if (headerBytes.length < size) { record.problem(`header cut short: ${headerBytes.length} of ${size} bytes`); return false; }

  const { fields, problems } = parseHeader(headerBytes);
  record.header = { ...fields, dataTypeName: dataTypeName(fields.dataType) };
  if (version !== CURRENT_VERSION) record.problem(`header version 0x${version.toString(16)}`, CODE.versionIncompatible);
  problems.forEach((text) => record.problem(text));
  checkHeaderFields(record, fields, password, expectScrambled(fields.dataType));

  if (fields.sizeWire > LIMITS.sizeWire || fields.sizeRaw > LIMITS.requestSizeRaw) {
    record.problem(`sizes beyond the limits: sizeWire ${fields.sizeWire}, sizeRaw ${fields.sizeRaw}`);
    return true;
  }
  record.wire = await reader.read(fields.sizeWire, deadline);
  if (record.wire.length < fields.sizeWire) {
    record.problem(`data cut short: ${record.wire.length} of ${fields.sizeWire} bytes`);
    return false;
  }
  record.data = decodeData(record, fields, record.wire, password);
  return true;
}

module.exports = { readRequest, RequestRecord, passHash, LIMITS, CODE, PLAIN_UP_TO, CRC_SPAN };
