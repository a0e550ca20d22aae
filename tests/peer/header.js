'use strict';
// Message header layouts (docs/protocol.md, "Header"): one field table per version, used both
// to read a header into plain fields and to write plain fields into a header.

const CURRENT_VERSION = 0x0D06;

const shifted = (fields, by) => fields.map((field) => (field.name === 'version' ? field : { ...field, at: field.at - by }));

const CURRENT_FIELDS = [
  { name: 'version', type: 'u16', at: 0 },
  { name: 'compressed', type: 'u8', at: 10 },
  { name: 'scrambled', type: 'u8', at: 11 },
  { name: 'sizeWire', type: 'u32', at: 12 },
  { name: 'sizeRaw', type: 'u32', at: 16 },
  { name: 'count', type: 'u16', at: 20 },
  { name: 'dataType', type: 'u8', at: 22 },
  { name: 'senderKind', type: 'u8', at: 23 },
  { name: 'machine', type: 'str8', at: 24, capacity: 50 },
  { name: 'timeOffset', type: 'i32', at: 78 },
  { name: 'user', type: 'str8', at: 82, capacity: 100 },
  { name: 'reservedWord', type: 'i16', at: 186 },
  { name: 'crc', type: 'u32', at: 188 },
  { name: 'passHash', type: 'bytes', at: 192, width: 16 },
  { name: 'verMajor', type: 'u8', at: 208 },
  { name: 'verMinor', type: 'u8', at: 209 },
  { name: 'verBuild', type: 'bytes', at: 210, width: 4 },
];

const V0D03_FIELDS = [
  { name: 'version', type: 'u16', at: 0 },
  { name: 'sizeWire', type: 'u32', at: 2 },
  { name: 'sizeRaw', type: 'u32', at: 6 },
  { name: 'compressed', type: 'u8', at: 10 },
  { name: 'scrambled', type: 'u8', at: 11 },
  { name: 'dataType', type: 'u8', at: 12 },
  { name: 'count', type: 'u16', at: 13 },
  { name: 'senderKind', type: 'u8', at: 15 },
  { name: 'machine', type: 'cstr', at: 16, capacity: 50, lengthAt: 68 },
  { name: 'timeOffset', type: 'i32', at: 70 },
  { name: 'user', type: 'cstr', at: 74, capacity: 100, lengthAt: 176 },
  { name: 'passHash', type: 'bytes', at: 178, width: 16 },
  { name: 'crc', type: 'u32', at: 194 },
];

const LAYOUTS = new Map([
  [0x0D06, { size: 214, fields: CURRENT_FIELDS }],
  [0x0D05, { size: 206, fields: shifted(CURRENT_FIELDS, 8) }],
  [0x0D04, {
    size: 206,
    fields: [...V0D03_FIELDS,
      { name: 'verMajor', type: 'u8', at: 198 },
      { name: 'verMinor', type: 'u8', at: 199 },
      { name: 'verBuild', type: 'bytes', at: 200, width: 4 },
      { name: 'reservedWord', type: 'i16', at: 204 }],
  }],
  [0x0D03, { size: 198, fields: V0D03_FIELDS }],
  [0x0D02, {
    size: 75,
    fields: [
      { name: 'version', type: 'u16', at: 0 },
      { name: 'sizeWire', type: 'u32', at: 2 },
      { name: 'sizeRaw', type: 'u32', at: 6 },
      { name: 'compressed', type: 'u8', at: 10 },
      { name: 'senderKind', type: 'u8', at: 11 },
      { name: 'machine', type: 'utf16', at: 12, capacity: 25, lengthAt: 64 },
      { name: 'dataType', type: 'u8', at: 68 },
      { name: 'count', type: 'u16', at: 69 },
      { name: 'timeOffset', type: 'i32', at: 71 },
    ],
  }],
]);

const INTEGERS = {
  u8: { width: 1, read: 'readUInt8', write: 'writeUInt8' },
  u16: { width: 2, read: 'readUInt16LE', write: 'writeUInt16LE' },
  i16: { width: 2, read: 'readInt16LE', write: 'writeInt16LE' },
  u32: { width: 4, read: 'readUInt32LE', write: 'writeUInt32LE' },
  i32: { width: 4, read: 'readInt32LE', write: 'writeInt32LE' },
};

// Bytes a field occupies, for the check that everything else in a header is zero.
function fieldSpans(field) {
  switch (field.type) {
    case 'str8': return [[field.at, 2 + field.capacity + 1]];
    case 'cstr': return [[field.at, field.capacity + 2], [field.lengthAt, 2]];
    case 'utf16': return [[field.at, 2 * (field.capacity + 1)], [field.lengthAt, 2]];
    case 'bytes': return [[field.at, field.width]];
    default: return [[field.at, INTEGERS[field.type].width]];
  }
}

// Reads a text field; `problems` gets a line for every way it breaks the text rules.
function readText(buffer, field, problems) {
  const unitSize = field.type === 'utf16' ? 2 : 1;
  const start = field.type === 'str8' ? field.at + 2 : field.at;
  const claimed = buffer.readUInt16LE(field.type === 'str8' ? field.at : field.lengthAt);
  const units = field.type === 'cstr' ? field.capacity + 2 : field.capacity + 1;
  const unitAt = (i) => (unitSize === 2 ? buffer.readUInt16LE(start + 2 * i) : buffer[start + i]);
  let length = Math.min(claimed, field.capacity);
  if (claimed > field.capacity) problems.push(`${field.name}: length ${claimed} above ${field.capacity}`);
  if (field.type !== 'str8') {
    let terminated = 0;
    while (terminated < units && unitAt(terminated) !== 0) terminated++;
    if (terminated !== claimed) problems.push(`${field.name}: length ${claimed} but text of ${terminated}`);
    length = Math.min(terminated, field.capacity);
  }
  for (let i = length; i < units; i++) {
    if (unitAt(i) !== 0) { problems.push(`${field.name}: byte after the text not zero`); break; }
  }
  const codes = Array.from({ length }, (_, i) => unitAt(i));
  return String.fromCharCode(...codes);
}

function writeText(buffer, field, text) {
  const codes = Array.from(text, (c) => c.charCodeAt(0) & (field.type === 'utf16' ? 0xFFFF : 0xFF)).slice(0, field.capacity);
  if (field.type === 'str8') buffer.writeUInt16LE(codes.length, field.at);
  else buffer.writeUInt16LE(codes.length, field.lengthAt);
  const start = field.type === 'str8' ? field.at + 2 : field.at;
  codes.forEach((code, i) => {
    if (field.type === 'utf16') buffer.writeUInt16LE(code, start + 2 * i);
    else buffer[start + i] = code;
  });
}

const headerSize = (version) => LAYOUTS.get(version)?.size;

// Reads a complete header of a known layout. Fields the layout lacks read as zero, the way a
// header is taken over into the current layout. Texts come back as one character per unit.
function parseHeader(buffer) {
  const version = buffer.readUInt16LE(0);
  const layout = LAYOUTS.get(version);
  if (!layout) throw new Error(`unknown header version 0x${version.toString(16)}`);
  const problems = [];
  const fields = emptyFields();
  const covered = new Uint8Array(layout.size);
  for (const field of layout.fields) {
    for (const [at, width] of fieldSpans(field)) covered.fill(1, at, at + width);
    if (INTEGERS[field.type]) fields[field.name] = buffer[INTEGERS[field.type].read](field.at);
    else if (field.type === 'bytes') fields[field.name] = Buffer.from(buffer.subarray(field.at, field.at + field.width));
    else fields[field.name] = readText(buffer, field, problems);
  }
  const stray = covered.findIndex((isField, at) => !isField && buffer[at] !== 0);
  if (stray >= 0) problems.push(`reserved or padding byte ${stray} not zero`);
  return { fields, problems };
}

// Writes `fields` (missing ones zero) in the layout of `fields.version`.
function buildHeader(fields) {
  const values = { ...emptyFields(), ...fields };
  const layout = LAYOUTS.get(values.version);
  if (!layout) throw new Error(`unknown header version 0x${values.version.toString(16)}`);
  const buffer = Buffer.alloc(layout.size);
  for (const field of layout.fields) {
    const value = values[field.name];
    if (INTEGERS[field.type]) buffer[INTEGERS[field.type].write](value, field.at);
    else if (field.type === 'bytes') Buffer.from(value).copy(buffer, field.at, 0, field.width);
    else writeText(buffer, field, value);
  }
  return buffer;
}

function emptyFields() {
  const fields = {};
  for (const field of CURRENT_FIELDS) {
    if (INTEGERS[field.type]) fields[field.name] = 0;
    else if (field.type === 'bytes') fields[field.name] = Buffer.alloc(field.width);
    else fields[field.name] = '';
  }
  fields.version = CURRENT_VERSION;
  return fields;
}

const DATA_TYPE_NAMES = [
  'None', 'ClientSingle', 'ClientMulti', 'JobBasicsNew', 'JobSubmitter', 'JobSettingSend',
  'JobCommandSend', 'commands', '_kqString_250', '_kqString8_250', 'StatusID', 'ControlListRequest',
  'ControlList', 'ClientCommandSend', 'ClientAssignList', 'ByteArray', 'EPGameGlobals',
  'ClientUserMessage', 'ClientUserMessageSend', 'ClientStatusMultiRequest', 'UserListRequest',
  'UserList', 'UserModify', 'GlobalInfoRequest', 'GlobalInfo', 'JobListRequest', 'JobList', 'JobSend',
  '_DEPRECATED_CloudConnectorStatus', 'CloudConnector_ServerInfo', 'CloudConnector_ServiceConfig',
  'CloudConnector_ClientStatusArray', 'CombinedConfig', 'SingleClientConfig', 'GlobalConfig',
  undefined, undefined, 'FrameStats', 'VerifyAuth',
];

// The byte counts as signed: 200 is "Unknown #-56".
function dataTypeName(byte) {
  return DATA_TYPE_NAMES[byte] ?? `Unknown #${(byte << 24) >> 24}`;
}

const HEADER_FIELDS = new Set(CURRENT_FIELDS.map((field) => field.name));

module.exports = { CURRENT_VERSION, HEADER_FIELDS, headerSize, parseHeader, buildHeader, dataTypeName };
