'use strict';
// The farm's records as the peer reads and writes them: byte offsets taken from the record
// tables of the farm's documentation, written here on their own (the native client's structs
// are not consulted). Wide texts are `kqString<N>` (u16 length, u16 pad, N + 1 UTF-16 units),
// 8-bit texts `str8<N>` (u16 length, N + 1 bytes).

const SIZES = {
  globalInfo: 73476,
  user: 1000,
  userModify: 1004,
  userListRequest: 208,
  userListHead: 3016,
  clientCommand: 1531008,
  clientStatus: 928,
  connectorStatus: 96160,
  clientMulti: 4279880,
  jobCommand: 80044,
  jobSetting: 100032,
  jobSettings: 10012,
  jobListRequest: 488,
  minInfo: 296,
  jobListHead: 15392020,
  jobBasics: 29184,
  jobSend: 77468,
};

const VERSIONS = {
  globalInfo: 0xC503, userModify: 0xC402, userListRequest: 0xC202, userList: 0xC302, clientMulti: 0xC106,
  jobCommand: 0xCA01, jobSetting: 0x0905, jobListRequest: 0xC605, jobList: 0xC706,
};

// --- fixed texts --------------------------------------------------------------------------

function writeWide(buffer, at, capacity, text = '') {
  const units = Buffer.from(String(text), 'utf16le').subarray(0, 2 * capacity);
  buffer.writeUInt16LE(units.length / 2, at);
  units.copy(buffer, at + 4);
}

function readWide(buffer, at, capacity) {
  const length = Math.min(buffer.readUInt16LE(at), capacity);
  return buffer.toString('utf16le', at + 4, at + 4 + 2 * length);
}

function writeStr8(buffer, at, capacity, text = '') {
  const bytes = Buffer.from(String(text), 'latin1').subarray(0, capacity);
  buffer.writeUInt16LE(bytes.length, at);
  bytes.copy(buffer, at + 2);
}

function readStr8(buffer, at, capacity) {
  const length = Math.min(buffer.readUInt16LE(at), capacity);
  return buffer.toString('latin1', at + 2, at + 2 + length);
}

// Whether every byte of a range is zero (a writer must leave unused room zero).
const zeroFrom = (buffer, from, to = buffer.length) => buffer.subarray(from, to).every((byte) => byte === 0);

const jobId = (value) => BigInt(value);

// --- global information (73,476 bytes) -----------------------------------------------------

function globalInfoRecord(info) {
  const record = Buffer.alloc(SIZES.globalInfo);
  record.writeUInt16LE(VERSIONS.globalInfo, 0);
  record.writeBigInt64LE(BigInt(info.time ?? 0), 4);
  record.writeInt16LE(info.WOlAble ?? 0, 12);
  record.writeFloatLE(info.totalClientNeed ?? 0, 16);
  record.writeBigInt64LE(BigInt(info.LastWOLExecute ?? 0), 20);
  record.writeUInt16LE(info.RenderSegmentsDone ?? 0, 28);
  record.writeUInt32LE(info.RenderSegmentsTime ?? 0, 32);
  writeWide(record, 40 + 8, 50, info.firstListName ?? ''); // name of the first table's first entry
  return record;
}

// --- users (1,000 bytes each) ----------------------------------------------------------------

const USER_TEXTS = [
  ['name', 0, 100, writeWide, readWide],
  ['emailAddress', 206, 100, writeStr8, readStr8],
  ['mapUNC', 366, 100, writeStr8, readStr8],
  ['mapLocal', 470, 50, writeStr8, readStr8],
  ['userGroup', 524, 50, writeWide, readWide],
  ['loginUser', 630, 50, writeWide, readWide],
];
const USER_FLAGS = [['emailStatus', 790], ['emailError', 791], ['isAdmin', 934]];

function userRecord(user = {}) {
  const record = Buffer.alloc(SIZES.user);
  for (const [name, at, capacity, write] of USER_TEXTS) write(record, at, capacity, user[name] ?? '');
  for (const [name, at] of USER_FLAGS) record[at] = user[name] ? 1 : 0;
  record.writeBigInt64LE(BigInt(user.userAdded ?? 0), 792);
  record.writeBigInt64LE(BigInt(user.lastUsed ?? 0), 800);
  record.writeUInt16LE(user.uniqueID ?? 0, 808);
  return record;
}

function readUser(record) {
  const user = {};
  for (const [name, at, capacity, , read] of USER_TEXTS) user[name] = read(record, at, capacity);
  for (const [name, at] of USER_FLAGS) user[name] = record[at] !== 0;
  user.userAdded = Number(record.readBigInt64LE(792));
  user.lastUsed = Number(record.readBigInt64LE(800));
  user.uniqueID = record.readUInt16LE(808);
  return user;
}

function userModifyBlock(block, user) {
  const answer = Buffer.from(block);
  userRecord(user).copy(answer, 4);
  return answer;
}

function userListAnswer({ serverTime, fixed, users }) {
  const answer = Buffer.alloc(SIZES.userListHead + users.length * SIZES.user);
  answer.writeUInt16LE(VERSIONS.userList, 0);
  answer.writeBigInt64LE(BigInt(serverTime), 4);
  answer.writeInt16LE(users.length, 12);
  fixed.forEach((user, i) => userRecord(user).copy(answer, 16 + i * SIZES.user));
  users.forEach((user, i) => userRecord(user).copy(answer, SIZES.userListHead + i * SIZES.user));
  return answer;
}

// --- clients ----------------------------------------------------------------------------------

// A job-thread slot (96 bytes): a client's job thread, or a connector's virtual machine.
function statusSlot(record, at, slot) {
  record.writeBigUInt64LE(jobId(slot.jobID ?? 0), at);
  record.writeDoubleLE(slot.seqStart ?? 0, at + 8);
  record.writeDoubleLE(slot.seqEnd ?? 0, at + 16);
  record.writeDoubleLE(slot.seqStep ?? 0, at + 24);
  record.writeInt32LE(slot.seqStartJobNr ?? 0, at + 32);
  record.writeInt32LE(slot.seqEndJobNr ?? 0, at + 40);
  record.writeInt32LE(slot.seqStepJobNr ?? 0, at + 48);
  record.writeInt8(slot.multiFrameID ?? 0, at + 56);
  record[at + 57] = slot.preview ? 1 : 0;
  record.writeInt16LE(slot.counter ?? 0, at + 58);
  record.writeInt8(slot.status ?? 1, at + 66);
  record[at + 67] = slot.cpu ?? 0;
  record.writeInt32LE(slot.availMemoryMB ?? 0, at + 72);
  record.writeInt32LE(slot.memoryMB ?? 0, at + 76);
}

// A client (928 bytes, 8 slots) or a connector (96,160 bytes, 1,000 slots). `slots` lists
// the slots from the first; without it, slot 0 carries the client's jobID, status and
// availMemoryMB.
function clientStatusRecord(client, size) {
  const record = Buffer.alloc(size);
  record.writeUInt32LE(0x0205, 0);
  record.writeUInt16LE(2, 4);
  writeStr8(record, 6, 50, client.name ?? '');
  writeStr8(record, 60, 10, client.version ?? '');
  record[74] = size === SIZES.clientStatus ? 0x80 : 0;
  record[75] = client.service ? 1 : 0;
  writeWide(record, 78, 25, client.loggedUser ?? '');
  record.writeInt16LE(client.noUserInteraction ?? -1, 134);
  record.writeUInt16LE(client.textureSpace ?? 0, 138);
  record[140] = client.cpu ?? 0;
  record[141] = client.gpu ?? 0;
  record.writeInt8(client.tempHDD ?? 0, 143);
  record.writeUInt16LE(client.threads ?? 1, 144);
  record[146] = client.gpuTemperature ?? 0;
  const slots = client.slots ?? [{ jobID: client.jobID, status: client.status, availMemoryMB: client.availMemoryMB }];
  slots.forEach((slot, k) => statusSlot(record, 160 + 96 * k, slot));
  return record;
}

const CLIENTS_AT = 20;
const CONNECTORS_AT = 1392020;
const ORDER_AT = 4276820;

// `order` lists the entries as the answer codes them: client k as k, connector k as 10000 + k.
function clientMultiAnswer({ serverTime, clients, connectors, order }) {
  const answer = Buffer.alloc(SIZES.clientMulti);
  answer.writeUInt16LE(VERSIONS.clientMulti, 0);
  answer.writeBigInt64LE(BigInt(serverTime), 4);
  answer.writeInt16LE(order.length, 12);
  answer.writeInt16LE(clients.length, 14);
  answer.writeInt16LE(connectors.length, 16);
  clients.forEach((client, i) => clientStatusRecord(client, SIZES.clientStatus)
    .copy(answer, CLIENTS_AT + i * SIZES.clientStatus));
  connectors.forEach((connector, i) => clientStatusRecord(connector, SIZES.connectorStatus)
    .copy(answer, CONNECTORS_AT + i * SIZES.connectorStatus));
  order.forEach((value, j) => answer.writeUInt16LE(value, ORDER_AT + 2 * j));
  return answer;
}

// --- requests the peer reads --------------------------------------------------------------------

function readJobIDs(data, countAt, idsAt) {
  const count = data.readUInt16LE(countAt);
  const ids = [];
  for (let i = 0; i < Math.min(count, 10000); i++) ids.push(data.readBigUInt64LE(idsAt + 8 * i).toString());
  const unusedZero = zeroFrom(data, idsAt + 8 * Math.min(count, 10000), idsAt + 80000);
  return { count, ids, unusedZero };
}

// Which client slots a ClientCommandSend marks: a marked slot starts with three 1 bytes and is
// zero otherwise; anything else in a slot is reported as stray.
function readClientCommand(data) {
  const marked = [];
  const stray = [];
  for (let slot = 0; slot < 1530; slot++) {
    const at = slot * 1000;
    const head = [data[at], data[at + 1], data[at + 2]];
    const isMarked = head.every((byte) => byte === 1);
    const rest = zeroFrom(data, at + (isMarked ? 3 : 0), at + 1000);
    if (isMarked) marked.push(slot);
    if (!rest) stray.push(slot);
  }
  return {
    marked, stray,
    command: data[1530000], one: data[1530001],
    parameter: readWide(data, 1530002, 500),
    parameterTailZero: zeroFrom(data, 1530002 + 4 + 2 * Math.min(data.readUInt16LE(1530002), 500)),
  };
}

function readJobCommand(data) {
  return {
    version: data.readUInt16LE(0),
    ...readJobIDs(data, 2, 8),
    word4: data.readUInt16LE(4),
    command: data[80008],
    parameter: data.readBigUInt64LE(80012).toString(),
    tailZero: zeroFrom(data, 80020),
  };
}

// Offsets inside a job-settings record (10,012 bytes) that the peer knows.
const SETTINGS = { priority: 5162, userName: 4208, companyProjectName: 4688 };
const JOB_SETTINGS_AT_SEND = 24980;

// The fields of a job-settings record a script can set, by the record table of the job
// settings: [name, offset, kind] with the kinds f64, u8, i8, u16, bool, time (i64 seconds),
// wide:N and str8:N.
const SETTINGS_FIELDS = [
  ['seqStart', 4, 'f64'], ['seqEnd', 12, 'f64'], ['seqFileOffset', 20, 'f64'], ['seqFrameSet', 28, 'str8:150'],
  ['seqStep', 182, 'u16'], ['seqIsFloatFrames', 4200, 'bool'],
  ['userName', 4208, 'wide:25'], ['customSeqName', 4370, 'wide:50'], ['customShotName', 4476, 'wide:50'],
  ['customVersionName', 4582, 'wide:50'], ['companyProjectName', 4688, 'wide:50'], ['notifyFinish', 4794, 'wide:25'],
  ['notifyFinishClientName', 4850, 'wide:150'], ['notifyFinishParam', 5156, 'i8'], ['notifyFinishWhen', 5157, 'u8'],
  ['seqDivMin', 5158, 'u16'], ['seqDivMax', 5160, 'u16'], ['priority', 5162, 'i8'], ['prePostCommandMax', 7724, 'u8'],
  ['customOptionsMax', 9572, 'u8'], ['timeToEnable', 9872, 'time'],
];
const OPTIONS_AT = 7725; // 44 option bytes
const PARAMS_AT = 9880; // 28 parameters, i32 each
const CUSTOM_DATA_COUNT_AT = 188;

function readSettingsField(record, at, kind) {
  const [name, capacity] = kind.split(':');
  switch (name) {
    case 'f64': return record.readDoubleLE(at);
    case 'u8': return record.readUInt8(at);
    case 'i8': return record.readInt8(at);
    case 'u16': return record.readUInt16LE(at);
    case 'bool': return record[at] !== 0;
    case 'time': return Number(record.readBigInt64LE(at));
    case 'wide': return readWide(record, at, Number(capacity));
    case 'str8': return readStr8(record, at, Number(capacity));
    default: throw new Error(`no settings kind ${kind}`);
  }
}

function writeSettingsField(record, at, kind, value) {
  const [name, capacity] = kind.split(':');
  switch (name) {
    case 'f64': return record.writeDoubleLE(value, at);
    case 'u8': return record.writeUInt8(value, at);
    case 'i8': return record.writeInt8(value, at);
    case 'u16': return record.writeUInt16LE(value, at);
    case 'bool': return record.writeUInt8(value ? 1 : 0, at);
    case 'time': return record.writeBigInt64LE(BigInt(value), at);
    case 'wide': return writeWide(record, at, Number(capacity), value);
    case 'str8': return writeStr8(record, at, Number(capacity), value);
    default: throw new Error(`no settings kind ${kind}`);
  }
}

// The bytes a settings field of that kind takes.
function settingsFieldSize(kind) {
  const [name, capacity] = kind.split(':');
  const sizes = { f64: 8, u8: 1, i8: 1, u16: 2, bool: 1, time: 8 };
  if (name === 'wide') return 4 + 2 * (Number(capacity) + 1);
  if (name === 'str8') return 2 + Number(capacity) + 1;
  return sizes[name];
}

// Every known field of a job-settings record, the option bytes and the parameters by
// index, and the number of custom-data entries.
function readSettings(record) {
  const fields = Object.fromEntries(SETTINGS_FIELDS
    .map(([name, at, kind]) => [name, readSettingsField(record, at, kind)]));
  const options = [...record.subarray(OPTIONS_AT, OPTIONS_AT + 44)];
  const params = Array.from({ length: 28 }, (_, i) => record.readInt32LE(PARAMS_AT + 4 * i));
  return { ...fields, options, params, customDataCount: record.readInt32LE(CUSTOM_DATA_COUNT_AT) };
}

// A settings change: the IDs, both records read whole, and what the change flags mark:
// the known fields whose flag is not zero (not empty, for texts), the options and
// parameters whose flag is not 0.
function readJobSetting(data) {
  const newValues = data.subarray(80008, 90020);
  const flags = data.subarray(90020, 100032);
  const flaggedBytes = [];
  flags.forEach((byte, i) => { if (byte) flaggedBytes.push(i); });
  const flagged = readSettings(flags);
  const changed = SETTINGS_FIELDS.map(([name]) => name)
    .filter((name) => flagged[name] !== 0 && flagged[name] !== '' && flagged[name] !== false);
  return {
    version: data.readUInt16LE(0),
    word2: data.readUInt16LE(2),
    ...readJobIDs(data, 4, 8),
    word6: data.readUInt16LE(6),
    flaggedBytes,
    newValues: readSettings(newValues),
    changed,
    changedOptions: flagged.options.flatMap((flag, i) => (flag ? [i] : [])),
    changedParams: flagged.params.flatMap((flag, i) => (flag ? [i] : [])),
    priority: flags[SETTINGS.priority] ? newValues.readInt8(SETTINGS.priority) : null,
  };
}

function readJobListRequest(data) {
  return {
    lastUpdate: Number(data.readBigInt64LE(0)),
    version: data.readUInt16LE(8),
    contains: readWide(data, 10, 75),
    project: readWide(data, 166, 50),
    user: readWide(data, 272, 25),
    renderApp: readWide(data, 328, 25),
    carriedEmpty: zeroFrom(data, 384, 477),
    filter: data[477],
    dataClass: data[478],
    pad479: data[479],
    jobID: data.readBigUInt64LE(480).toString(),
  };
}

// --- jobs -------------------------------------------------------------------------------------

function writeMinInfo(target, at, job) {
  target.writeBigUInt64LE(jobId(job.id), at);
  target.writeInt32LE(job.queueID ?? 0, at + 16);
  target[at + 20] = job.statusFlags ?? 1;
  writeWide(target, at + 22, 25, job.user ?? '');
  writeWide(target, at + 78, 50, job.project ?? '');
  writeWide(target, at + 184, 25, job.renderApp ?? '');
}

// A job's settings as changed by settings changes (JobSettingSend), where no field of the job
// stands for them: `fields` by name, `options` and `params` by index. Each is written where
// it lies in the record; the basics hold only the first 4,204 bytes of the settings.
function writeChangedSettings(record, settingsAt, changed = {}) {
  const fits = (at, size) => settingsAt + at + size <= record.length;
  for (const [name, at, kind] of SETTINGS_FIELDS) {
    const value = changed.fields?.[name];
    if (value !== undefined && fits(at, settingsFieldSize(kind))) writeSettingsField(record, settingsAt + at, kind, value);
  }
  for (const [i, value] of Object.entries(changed.options ?? {})) {
    if (fits(OPTIONS_AT + Number(i), 1)) record[settingsAt + OPTIONS_AT + Number(i)] = value;
  }
  for (const [i, value] of Object.entries(changed.params ?? {})) {
    if (fits(PARAMS_AT + 4 * Number(i), 4)) record.writeInt32LE(value, settingsAt + PARAMS_AT + 4 * Number(i));
  }
}

// The basics (29,184 bytes) or the full record (77,468 bytes) of a job, written at `at`; its
// `disabled`, `isRendering` and `status` as the farm gives them (farm.js, recordedState).
function writeJobRecord(target, at, job, size) {
  const record = target.subarray(at, at + size);
  record.writeUInt16LE(0x0408, 0);
  record.writeUInt16LE(1, 2);
  writeWide(record, 286, 150, job.camera ?? '');
  record.writeUInt16LE(job.imageWidth ?? 0, 2228);
  record.writeBigUInt64LE(jobId(job.id), 3132);
  writeWide(record, 3284, 500, job.sceneName ?? '');
  const settings = JOB_SETTINGS_AT_SEND;
  record.writeDoubleLE(job.seqStart ?? 1, settings + 4);
  record.writeDoubleLE(job.seqEnd ?? 1, settings + 12);
  record.writeUInt16LE(job.seqStep ?? 1, settings + 182);
  writeChangedSettings(record, settings, job.settings);
  if (size === SIZES.jobSend) {
    writeWide(record, settings + SETTINGS.userName, 25, job.user ?? '');
    writeWide(record, settings + SETTINGS.companyProjectName, 50, job.project ?? '');
    record.writeInt8(job.priority ?? 50, settings + SETTINGS.priority);
    writeWide(record, 34996, 25, job.submitMachine ?? '');
    record[35061] = job.disabled ? 1 : 0;
    record.writeInt16LE(job.infoTotalSend ?? 0, 75776);
    // Progress and state: frames done, the job's status value, frames left and the frame
    // total, whether it renders, and the total's second copy.
    const framesTotal = job.framesTotal ?? 0;
    const framesDone = job.framesDone ?? 0;
    record.writeInt32LE(framesDone, 75920);
    record[75929] = job.status ?? 0;
    record.writeInt32LE(framesTotal - framesDone, 77332);
    record.writeInt32LE(framesTotal, 77336);
    record[77413] = job.isRendering ? 1 : 0;
    record.writeInt32LE(framesTotal, 77416);
  }
}

const JOB_COUNT_AT = 15392016;
const DATA_CLASS_AT = 15392018;

// One buffer for every job-list answer: fresh memory of this size costs more to touch than
// to build the answer in. An answer is deflated before the next one is built.
let answerBuffer = Buffer.alloc(0);
function zeroedAnswerBuffer(size) {
  if (answerBuffer.length < size) answerBuffer = Buffer.alloc(size);
  else answerBuffer.fill(0, 0, size);
  return answerBuffer.subarray(0, size);
}

// The plain job-list answer: the 15 MB block with every job's min info, then one record per
// job in `records` of the class's size (basics for 1, full records for 3, none for 0 and 2).
function jobListAnswer({ serverTime, jobs, records, dataClass, count, jobCount }) {
  const recordSize = { 1: SIZES.jobBasics, 3: SIZES.jobSend }[dataClass] ?? 0;
  const answer = zeroedAnswerBuffer(SIZES.jobListHead + (recordSize ? records.length * recordSize : 0));
  answer.writeUInt16LE(VERSIONS.jobList, 0);
  answer.writeBigInt64LE(BigInt(serverTime), 4);
  answer.writeInt16LE(count ?? jobs.length, 12);
  jobs.forEach((job, i) => writeMinInfo(answer, 16 + i * SIZES.minInfo, job));
  answer.writeInt16LE(jobCount ?? (recordSize ? records.length : 0), JOB_COUNT_AT);
  answer[DATA_CLASS_AT] = dataClass;
  if (recordSize) records.forEach((job, i) => writeJobRecord(answer, SIZES.jobListHead + i * recordSize, job, recordSize));
  return answer;
}

module.exports = {
  SIZES, VERSIONS, SETTINGS, readWide, readStr8, writeWide, zeroFrom,
  globalInfoRecord, userRecord, readUser, userModifyBlock, userListAnswer,
  clientMultiAnswer, readClientCommand, readJobCommand, readJobSetting, readJobListRequest,
  jobListAnswer,
};
