'use strict';
// The farm-server test peer: answers one request per connection on 127.0.0.1, from a queue of
// scripted answers first and from the request handlers otherwise, and records every request.
// Run as a program it is driven through JSON lines (README.md).

const net = require('node:net');
const { ByteReader } = require('./byteReader.js');
const { readRequest, RequestRecord, LIMITS } = require('./request.js');
const { buildAnswer, CONTENT_FAULTS } = require('./answer.js');
const { deliver, DELIVERIES, BEFORE_READING } = require('./delivery.js');
const { answerFor, expectScrambled } = require('./handlers.js');
const { serveLines } = require('./control.js');

const FAULTS = new Set([...Object.keys(CONTENT_FAULTS), ...Object.keys(DELIVERIES), ...Object.keys(BEFORE_READING)]);

const isByte = (value) => Number.isInteger(value) && value >= 0 && value <= 255;

// Checks a queued answer up front, so that a typo fails the control command and not a request.
function checkAnswer(answer) {
  if (typeof answer !== 'object' || answer === null) throw new Error('answer must be an object');
  if (answer.fault !== undefined && !FAULTS.has(answer.fault)) throw new Error(`unknown fault "${answer.fault}"`);
  if (answer.forType !== undefined && !isByte(answer.forType)) throw new Error('forType must be a byte');
  if (answer.fault in BEFORE_READING && answer.forType !== undefined) throw new Error(`${answer.fault} cannot wait for a type`);
  if (answer.dataType !== undefined && !isByte(answer.dataType)) throw new Error('dataType must be a byte');
  if (answer.status === undefined && answer.dataType === undefined && (answer.data ?? answer.dataHex) !== undefined) {
    throw new Error('data needs a dataType');
  }
  if (answer.status !== undefined && answer.dataType !== undefined) throw new Error('give status or dataType, not both');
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
    this.reset();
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
  status: (peer) => ({ queued: peer.queue.length, requests: peer.records.length, open: peer.open.size }),
  config: (peer, { password }) => {
    if (password !== undefined) peer.password = Buffer.from(String(password), 'latin1');
    return {};
  },
  reset: (peer) => { peer.reset(); return {}; },
  quit: () => ({}),
};

async function main(argv) {
  const option = (name, fallback) => { const at = argv.indexOf(name); return at < 0 ? fallback : argv[at + 1]; };
  const controlMode = option('--control', 'stdio');
  const peer = new Peer();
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
