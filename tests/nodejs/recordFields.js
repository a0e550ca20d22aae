'use strict';
// What a script must see of a record field, worked out from the record's bytes with Buffer
// and the engine's own conversions (x | 0, Math.fround through writeFloatLE, UTF-8 decoding
// of Buffer), apart from the add-on. A table row is
//   [property, kind, offset, setter type (null: read-only), Error text for a wrong type (null: ignored)]
// with the kinds i8 u8 i16 u16 i32 i64 f32 f64 bool letter date jobId renderApp, wide:N
// (wide text of capacity N), str8:N (8-bit text) and bit:B (bit B of a flag byte).

// The local-time offset the add-on adds to record times when it makes Dates of them.
const localOffsetSeconds = () => (new Date().getTimezoneOffset() * -60) || 0;

function parseKind(kind) {
  const [name, size] = kind.split(':');
  return { name, size: Number(size) };
}

function row([property, kind, offset, accepts = null, refusal = null]) {
  return { property, ...parseKind(kind), kind, offset, accepts, refusal };
}

// Bytes each kind takes in the record.
function fieldBytes({ name, size }) {
  return { i8: 1, u8: 1, bool: 1, letter: 1, bit: 1, i16: 2, u16: 2, i32: 4, f32: 4, i64: 8, f64: 8, date: 8,
    jobId: 8, renderApp: 264, wide: 2 * size + 6, str8: size + 3 }[name];
}

// A wide text's 8-bit form: words holding a character above 255 tagged with their UTF-8 bytes.
function tagged(text) {
  if (text.includes('<UTF8')) return text;
  return text.replace(/[^ \n\r\t]*[^\u0000-\u00ff][^ \n\r\t]*/gu,
    (word) => `<UTF8${Buffer.from(word, 'utf8').toString('latin1')}>`);
}

// A wide text of these UTF-16 units as a getter reads it: its 8-bit form cut at as many bytes
// as it has units, decoded as UTF-8.
function wideAsRead(text) {
  const eightBit = Buffer.from(tagged(text), 'latin1').subarray(0, 500);
  return eightBit.subarray(0, text.length).toString('utf8');
}

function readWide(buf, at, capacity) {
  const length = Math.min(buf.readUInt16LE(at), capacity);
  return wideAsRead(buf.toString('utf16le', at + 4, at + 4 + 2 * length));
}

// The value a getter gives for the field as the bytes hold it (objects as plain forms).
function scriptValue(buf, r) {
  const at = r.offset;
  switch (r.name) {
    case 'i8': return buf.readInt8(at);
    case 'u8': return buf.readUInt8(at);
    case 'i16': return buf.readInt16LE(at);
    case 'u16': return buf.readUInt16LE(at);
    case 'i32': return buf.readInt32LE(at);
    case 'i64': return Number(BigInt.asIntN(32, buf.readBigInt64LE(at)));
    case 'f32': return buf.readFloatLE(at);
    case 'f64': return buf.readDoubleLE(at);
    case 'bool': return buf[at] !== 0;
    case 'bit': return (buf[at] & r.size) !== 0;
    case 'letter': return buf[at] === 0 ? '' : String.fromCharCode(buf[at]);
    case 'wide': return readWide(buf, at, r.size);
    case 'str8': return buf.toString('utf8', at + 2, at + 2 + Math.min(buf.readUInt16LE(at), r.size));
    // The stored seconds plus the local-time offset, in 64 bits (no wrap in 2038).
    case 'date': return { date: (Number(buf.readBigInt64LE(at)) + localOffsetSeconds()) * 1000 };
    case 'jobId': return { lower: buf.readUInt32LE(at), upper: buf.readUInt32LE(at + 4) };
    case 'renderApp': return { bytes: buf.subarray(at, at + 264).toString('hex') };
    default: throw new Error(`no kind ${r.kind}`);
  }
}

// A getter's result in the plain form of scriptValue; `bytesOf` gives a record object's bytes.
function plainValue(value, bytesOf) {
  if (value instanceof Date) return { date: value.getTime() };
  const className = value?.constructor?.name;
  if (className === 'kqUint64') return { lower: value.lower, upper: value.upper };
  if (className === 'RenderAppBasic') return { bytes: bytesOf(value).toString('hex') };
  return value;
}

const isInt32 = (v) => typeof v === 'number' && (v | 0) === v && !Object.is(v, -0);

// The value as the setter of the row must take it, by the engine's tests.
function accepted(r, v) {
  switch (r.accepts) {
    case 'Int32': return isInt32(v);
    case 'Number': return typeof v === 'number';
    case 'Boolean': return typeof v === 'boolean';
    case 'String': return typeof v === 'string' && (r.name !== 'letter' || v === '' || v.charCodeAt(0) <= 255);
    case 'Date': return v instanceof Date && !Number.isNaN(v.getTime());
    case 'any': return true;
    default: return false;
  }
}

function storeWide(buf, at, capacity, text) {
  let bytes = Buffer.from(text, 'utf8');
  const zero = bytes.indexOf(0);
  if (zero >= 0) bytes = bytes.subarray(0, zero);
  const length = Math.min(bytes.length, capacity);
  buf.writeUInt16LE(length, at);
  for (let i = 0; i < length; i++) buf.writeUInt16LE(bytes[i], at + 4 + 2 * i);
  buf.writeUInt16LE(0, at + 4 + 2 * length);
}

// The bytes after `v` was assigned to the row's property: a changed copy, or null when the
// value is of the wrong type (the record stays as it was).
function storedBytes(before, r, v) {
  if (!accepted(r, v)) return null;
  const buf = Buffer.from(before);
  const at = r.offset;
  const n = typeof v === 'number' ? v | 0 : 0;
  switch (r.name) {
    case 'i8': case 'u8': buf[at] = n & 0xFF; break;
    case 'i16': case 'u16': buf.writeUInt16LE(n & 0xFFFF, at); break;
    case 'i32': buf.writeInt32LE(n, at); break;
    case 'i64': buf.writeBigInt64LE(BigInt(n), at); break;
    case 'f32': buf.writeFloatLE(r.accepts === 'Int32' ? n : v, at); break;
    case 'f64': buf.writeDoubleLE(v, at); break;
    case 'bool': buf[at] = v ? 1 : 0; break;
    case 'bit': buf[at] = v ? buf[at] | r.size : buf[at] & ~r.size; break;
    case 'letter': buf[at] = v === '' ? 0 : v.charCodeAt(0); break;
    case 'wide': storeWide(buf, at, r.size, v); break;
    case 'str8': {
      const bytes = Buffer.from(v, 'utf8').subarray(0, r.size);
      buf.writeUInt16LE(bytes.length, at);
      bytes.copy(buf, at + 2);
      buf[at + 2 + bytes.length] = 0;
      break;
    }
    case 'date': buf.writeBigInt64LE(BigInt(Math.trunc(Math.trunc(v.getTime()) / 1000)), at); break;
    default: throw new Error(`no setter for ${r.kind}`);
  }
  return buf;
}

// Values a setter of each script type is given: right ones first, then wrong ones.
const INT32_VALUES = [0, 1, -1, 44, 127, 128, 200, 255, 256, 300, 32767, 32768, 65535, 70000, -32769, 2 ** 31 - 1, -(2 ** 31)];
const NUMBER_VALUES = [0, 2.9, -1, -2.5, 12.5, 1e10, -1e10, 2 ** 32 + 5, 2 ** 53, NaN, Infinity, -Infinity, 1e39, -0, 0.1];
const WRONG_FOR_NUMBERS = ['5', null, undefined, true, {}, 5n, new Number(3)];
const STRING_VALUES = (capacity) => ['', 'abc', 'é', 'Zoë 日本', 'a\0b', 'x'.repeat(capacity + 10),
  `${'a'.repeat(capacity - 1)}é`, '\u0100x', '.'];
const CANDIDATES = {
  Int32: () => [...INT32_VALUES, 1.5, 2 ** 31, -0, NaN, ...WRONG_FOR_NUMBERS],
  Number: () => [...NUMBER_VALUES, ...WRONG_FOR_NUMBERS],
  Boolean: () => [true, false, true, 1, 0, 'true', null, undefined, new Boolean(true)],
  String: (r) => [...STRING_VALUES(r.size || 1), 5, null, undefined, true, new String('s'), ['s'], {}],
  Date: () => [new Date(0), new Date(1650000000999), new Date(-1500), new Date(1999), new Date(8.64e15),
    new Date(-8.64e15), new Date(NaN), 0, 1650000000000, '2022-04-15', null, {}],
  any: () => [1, 0, 'false', '', null, undefined, NaN, {}, -1, true, false, 'x'],
};

// Byte patterns written straight into a field before it is read.
function rawSamples(r) {
  const width = fieldBytes(r);
  switch (r.name) {
    case 'wide': return [['hello'], ['Grüße'], ['ab 日本'], [''], ['x'.repeat(r.size)]].map(([t]) => (buf) => storeRawWide(buf, r, t));
    case 'str8': return ['', 'abc', 'Zoë', 'y'.repeat(r.size)].map((t) => (buf) => {
      const bytes = Buffer.from(t, 'utf8').subarray(0, r.size);
      buf.writeUInt16LE(bytes.length, r.offset);
      bytes.copy(buf, r.offset + 2);
    });
    case 'date': return [0n, 1700000000n, 2n ** 32n + 5n, 2n ** 31n - 1n, -1n, -(2n ** 40n)].map((s) => (buf) => buf.writeBigInt64LE(s, r.offset));
    case 'f32': return [1.5, -0.1, 3.4e38, NaN].map((x) => (buf) => buf.writeFloatLE(x, r.offset));
    case 'f64': return [1.5, -0.1, 1e300, NaN, 2 ** 53 + 2].map((x) => (buf) => buf.writeDoubleLE(x, r.offset));
    case 'renderApp': return [(buf) => { buf.write('renderer bytes', r.offset + 6, 'utf16le'); buf[r.offset] = 7; }];
    default: return [0x00, 0xFF, 0x80, 0x7F, 0x12, 0x0A].map((byte) => (buf) => {
      for (let i = 0; i < width; i++) buf[r.offset + i] = i === 0 ? byte : (byte * (i + 3)) & 0xFF;
    });
  }
}

function storeRawWide(buf, r, text) {
  const units = Buffer.from(text, 'utf16le');
  buf.writeUInt16LE(units.length / 2, r.offset);
  units.copy(buf, r.offset + 4);
  buf.writeUInt16LE(0, r.offset + 4 + units.length);
}

module.exports = {
  row, scriptValue, plainValue, storedBytes, CANDIDATES, rawSamples, fieldBytes, localOffsetSeconds, wideAsRead,
};
