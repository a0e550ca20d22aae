'use strict';
// The farm-server test peer: answers one request per connection on 127.0.0.1, from a queue of
// scripted answers first and from the request handlers otherwise, and records every request.
// Run as a program it is driven through JSON lines (README.md).

const net = require('node:net');
const { ByteReader } = require('./byteReader.js');
const { readRequest, RequestRecord, LIMITS } = require('./request.js');
const { buildAnswer, deflateAhead, CONTENT_FAULTS } = require('./answer.js');
const { deliver, DELIVERIES, BEFORE_READING } = require('./delivery.js');
const { answerFor, expectScrambled } = require('./handlers.js');
const { HEADER_FIELDS } = require('./header.js');
const { serveLines } = require('./control.js');
const { Farm } = require('./farm.js');

const FAULTS = new Set([...Object.keys(CONTENT_FAULTS), ...Object.keys(DELIVERIES), ...Object.keys(BEFORE_READING)]);

const isByte = (value) => Number.isInteger(value) && value >= 0 && value <= 255;
const isInt16 = (value) => Number.isInteger(value) && value >= -32768 && value <= 32767;
const isObject = (value) => typeof value === 'object' && value !== null && !Array.isArray(value);

// Checks a queued answer up front, so that a typo fails the control command and not a request.
function checkAnswer(answer) {
  const fail = (text) => { throw new Error(text); };
  if (!isObject(answer)) fail('answer must be an object');
  const { fault, forType, status, dataType, dataHex, header, params } = answer;
  if (fault !== undefined && !FAULTS.has(fault)) fail(`unknown fault "${fault}"`);
  if (forType !== undefined && !isByte(forType)) fail('forType must be a byte');
  if (fault in BEFORE_READING && forType !== undefined) fail(`${fault} cannot wait for a type`);
  if (status !== undefined && dataType !== undefined) fail('give status or dataType, not both');
  if (status !== undefined && !(isObject(status) && isByte(status.code ?? 1)
    && isInt16(status.itemsDone ?? 0) && isInt16(status.itemsRefused ?? 0))) {
    fail('status needs a byte code and 16-bit counts');
  }
  if (dataType !== undefined && !isByte(dataType)) fail('dataType must be a byte');
  if (status === undefined && dataType === undefined && (answer.data ?? dataHex) !== undefined) fail('data needs a dataType');
  if (dataHex !== undefined && !/^([0-9a-f]{2})*$/i.test(dataHex)) fail('dataHex must be pairs of hex digits');
  const unknown = Object.keys(header ?? {}).filter((name) => !HEADER_FIELDS.has(name));
  if (unknown.length) fail(`unknown header fields: ${unknown.join(', ')}`);
  if (params !== undefined && !isObject(params)) fail('params must be an object');
  return answer;
}

const hasContent = (answer) => answer.status !== undefined || answer.dataType !== undefined;

class Peer {
  constructor() {
    this.server = net.createServer((socket) => this.serve(socket).catch((error) => {
      process.stderr.write(`peer: ${error.stack}\n`);
      socket.destroy();
    }));
    this.open = new Set();
    this.held = Promise.resolve();
    this.reset();
  }

  // Connections wait, unread and unanswered, until serveHeld (the control command serve).
  hold() {
    this.held = new Promise((resolve) => { this.releaseHeld = resolve; });
  }

  serveHeld() {
    this.releaseHeld?.();
    this.held = Promise.resolve();
  }

  listen(port = 0) {
    return new Promise((resolve, reject) => {
      this.server.once('error', reject);
      this.server.listen(port, '127.0.0.1', () => resolve(this.server.address().port));
    });
  }

  close() {
    this.reset();
    return new Promise((resolve) => this.server.close(() => resolve()));
  }

  reset() {
    for (const socket of this.open) socket.destroy();
    this.queue = [];
    this.records = [];
    this.password = Buffer.alloc(0);
    this.farm = new Farm();
  }

  // The first queued answer meant for this data type (or for any).
  takeQueued(dataType) {
    const index = this.queue.findIndex((answer) => answer.forType === undefined || answer.forType === dataType);
    return index < 0 ? undefined : this.queue.splice(index, 1)[0];
  }

  chooseAnswer(record) {
    const queued = this.takeQueued(record.header?.dataType);
    if (queued && hasContent(queued)) return { answer: queued, source: 'queue' };
    const fault = queued && { fault: queued.fault, params: queued.params };
    if (record.refusal !== null) return { answer: { status: { code: record.refusal }, ...fault }, source: 'refusal' };
    return { answer: { ...answerFor(record, this), ...fault }, source: 'handler' };
  }

  async serve(socket) {
    this.open.add(socket);
    socket.on('close', () => this.open.delete(socket));
    socket.on('error', () => {}); // a client that resets is one of the cases under test
    await this.held;
    if (socket.destroyed) return;
    const record = new RequestRecord(this.records.length);
    this.records.push(record);

    if (this.queue[0]?.fault in BEFORE_READING) {
      const { fault } = this.queue.shift();
      record.answer = { source: 'queue', fault };
      BEFORE_READING[fault](socket);
      return;
    }
    const reader = new ByteReader(socket);
    const deadline = Date.now() + LIMITS.holdMs;
    const complete = await readRequest(reader, record, { password: this.password, expectScrambled, deadline });
    if (!complete) { socket.destroy(); return; }

    const { answer, source } = this.chooseAnswer(record);
    const message = buildAnswer(answer, this.password);
    record.answer = { source, dataType: message.fields.dataType, fault: answer.fault ?? null, status: answer.status ?? null };
    await deliver(socket, message, answer);
  }

  // One control command in, one reply out (README.md, "Control commands").
  control(command) {
    try {
      const run = COMMANDS[command?.cmd];
      if (!run) throw new Error(`unknown command "${command?.cmd}"`);
      return { ok: true, ...run(this, command) };
    } catch (error) {
      return { ok: false, error: error.message };
    }
  }
}

const COMMANDS = {
  queue: (peer, { answer }) => { peer.queue.push(checkAnswer(answer)); return { queued: peer.queue.length }; },
  requests: (peer) => ({ requests: peer.records.map((record) => record.toJSON()) }),
  last: (peer, { payloads = true }) => ({ request: peer.records.at(-1)?.toJSON({ payloads }) ?? null }),
  status: (peer) => ({ queued: peer.queue.length, requests: peer.records.length, open: peer.open.size }),
  config: (peer, { password }) => {
    if (password !== undefined) peer.password = Buffer.from(String(password), 'latin1');
    return {};
  },
  reset: (peer) => { peer.reset(); return {}; },
  // The farm (farm.js): what the request handlers serve.
  farm: (peer) => ({ farm: peer.farm.state() }),
  clock: (peer, { time }) => { peer.farm.clock = Number(time); return {}; },
  globalInfo: (peer, { info }) => { peer.farm.globalInfo = { ...info }; return {}; },
  users: (peer, { users = [], fixed }) => {
    peer.farm.users = users.map((user) => ({ ...user }));
    if (fixed) peer.farm.fixedUsers = [0, 1, 2].map((i) => ({ ...fixed[i] }));
    return {};
  },
  clients: (peer, { clients = [], connectors = [], order = null }) => {
    Object.assign(peer.farm, { clients, connectors, order });
    return {};
  },
  addJob: (peer, { job, at }) => { peer.farm.addJob(job, at); return { clock: peer.farm.clock }; },
  addJobs: (peer, { jobs }) => { peer.farm.addJobs(jobs ?? []); return { clock: peer.farm.clock }; },
  changeJob: (peer, { id, changes }) => { peer.farm.changeJob(id, changes ?? {}); return { clock: peer.farm.clock }; },
  removeJob: (peer, { id }) => { peer.farm.removeJob(id); return { clock: peer.farm.clock }; },
  jobListAnswer: (peer, { cmd, prepare = false, ...once }) => {
    const { unlistedRecords = 0 } = once;
    if (!Number.isInteger(unlistedRecords) || unlistedRecords < 0 || unlistedRecords > 32767) {
      throw new Error('unlistedRecords takes 0 to 32767');
    }
    peer.farm.nextJobListAnswer = once;
    if (prepare) deflateAhead(peer.farm.prepareJobListAnswer());
    return {};
  },
  serve: (peer) => { peer.serveHeld(); return {}; },
  quit: () => ({}),
};

async function main(argv) {
  const option = (name, fallback) => { const at = argv.indexOf(name); return at < 0 ? fallback : argv[at + 1]; };
  const controlMode = option('--control', 'stdio');
  const peer = new Peer();
  if (argv.includes('--hold')) peer.hold();
  const port = await peer.listen(Number(option('--port', 0)));
  const stop = async () => { await peer.close(); process.exit(0); };

  if (controlMode === 'stdio') {
    process.stdout.write(`PORT ${port}\n`);
    await serveLines(process.stdin, process.stdout, peer, stop);
    await stop();
    return;
  }
  if (controlMode !== 'tcp') throw new Error(`--control stdio or tcp, not "${controlMode}"`);
  const control = net.createServer((socket) => {
    socket.on('error', () => {});
    serveLines(socket, socket, peer, stop);
  });
  control.listen(0, '127.0.0.1', () => process.stdout.write(`PORT ${port} CONTROL ${control.address().port}\n`));
  process.on('SIGTERM', stop);
}

if (require.main === module) {
  main(process.argv.slice(2)).catch((error) => {
    process.stderr.write(`peer: ${error.message}\n`);
    process.exit(2);
  });
}

module.exports = { Peer };
