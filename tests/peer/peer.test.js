'use strict';
// Self-tests of the farm-server test peer. The client here writes and reads messages byte by
// byte from docs/protocol.md, on its own; the peer runs in a child process, as it does for the
// native client's tests.

const { describe, it, before, after, beforeEach } = require('node:test');
const assert = require('node:assert/strict');
const net = require('node:net');
const zlib = require('node:zlib');
const crypto = require('node:crypto');
const { spawn } = require('node:child_process');
const path = require('node:path');
const readline = require('node:readline');
const { startPeer } = require('./peerProcess.js');
const { crc32 } = require('./crc32.js');
const { LIMITS } = require('./request.js');
const { scrambleBlock, unscrambleBlock } = require('./scrambler.js');
const { buildHeader, parseHeader } = require('./header.js');
const fixture = require('../fixtures/protocol/protocol.json');

const HEADER_SIZE = 214;
const md5 = (text) => crypto.createHash('md5').update(Buffer.from(text, 'latin1')).digest();
const pattern = (n, seed = 1) => Buffer.from(Array.from({ length: n }, (_, i) => (i * 31 + seed * 7) & 0xFF));

// --- a client of our own ------------------------------------------------------------------

function buildRequest({ dataType, data = Buffer.alloc(0), password = '', scramble = false,
  user = 'alice', machine = 'Render07' }) {
  const plain = Buffer.from(data);
  let body = plain.length > 40 ? zlib.deflateSync(plain, { level: 3 }) : Buffer.from(plain);
  const scrambled = scramble && password.length > 0;
  if (scrambled) body = scrambleBlock(body, Buffer.from(password, 'latin1'));
  const header = Buffer.alloc(HEADER_SIZE);
  header.writeUInt16LE(0x0D06, 0);
  header[10] = plain.length === 0 || plain.length > 40 ? 1 : 0;
  header[11] = scrambled ? 1 : 0;
  header.writeUInt32LE(body.length, 12);
  header.writeUInt32LE(plain.length, 16);
  header.writeUInt16LE(1, 20);
  header[22] = dataType;
  header[23] = 17;
  header.writeUInt16LE(machine.length, 24);
  header.write(machine, 26, 'latin1');
  header.writeInt32LE(-3600, 78);
  header.writeUInt16LE(user.length, 82);
  header.write(user, 84, 'latin1');
  header.writeUInt32LE(plain.length ? crc32(plain.subarray(0, 1024)) : 0, 188);
  if (password) md5(password).copy(header, 192);
  header[208] = 8;
  header.write('03', 210, 'latin1');
  return { header, body, plain };
}

// Sends `bytes` and collects what comes back until the peer closes (or `waitMs` pass: by
// default a little more than the peer ever holds a connection, so that how fast the
// machine is does not matter).
function exchange(port, bytes, { waitMs = LIMITS.holdMs + 5000, closeAfterMs } = {}) {
  return new Promise((resolve) => {
    const chunks = [];
    const socket = net.connect(port, '127.0.0.1', () => socket.write(bytes));
    let ending = null;
    const done = (how) => {
      ending ??= how;
      clearTimeout(timer);
      socket.destroy();
      resolve({ bytes: Buffer.concat(chunks), chunks: chunks.length, ending });
    };
    const timer = setTimeout(() => done('waited'), closeAfterMs ?? waitMs);
    socket.on('data', (chunk) => chunks.push(chunk));
    socket.on('end', () => done('end'));
    socket.on('error', (error) => done(error.code === 'ECONNRESET' || error.code === 'EPIPE' ? 'reset' : error.code));
  });
}

function readAnswer(bytes, password = '') {
  const header = {
    version: bytes.readUInt16LE(0),
    compressed: bytes[10],
    scrambled: bytes[11],
    sizeWire: bytes.readUInt32LE(12),
    sizeRaw: bytes.readUInt32LE(16),
    count: bytes.readUInt16LE(20),
    dataType: bytes[22],
    crc: bytes.readUInt32LE(188),
  };
  const wire = bytes.subarray(HEADER_SIZE, HEADER_SIZE + header.sizeWire);
  let plain = Buffer.from(wire);
  if (header.scrambled) unscrambleBlock(plain, Buffer.from(password, 'latin1'));
  if (header.compressed && plain.length) plain = zlib.inflateSync(plain);
  return { header, wire, plain };
}

const statusOf = (plain) => ({ code: plain[0], itemsDone: plain.readInt16LE(2), itemsRefused: plain.readInt16LE(4) });

// --- the notes' algorithms against the fixtures ---------------------------------------------

describe('protocol notes', () => {
  it('computes CRC-32 as zlib does', () => {
    assert.equal(crc32(Buffer.from('123456789')), 0xCBF43926);
    assert.equal(crc32(Buffer.alloc(0)), 0);
    assert.equal(crc32(Buffer.alloc(488)), 0xD45C9B2B);
  });

  it('scrambles every fixture vector to the same bytes and back', () => {
    for (const vector of fixture.scrambler) {
      const key = Buffer.from(vector.keyHex, 'hex');
      const bytes = Buffer.from(vector.plainHex, 'hex');
      assert.equal(scrambleBlock(bytes, key).toString('hex'), vector.scrambledHex, `key "${vector.key}", ${bytes.length} bytes`);
      assert.equal(unscrambleBlock(bytes, key).toString('hex'), vector.plainHex);
    }
  });

  it('unscrambles every length up to a few blocks, and depends on the key', () => {
    for (const key of ['a', 'secret', 'sixteen-byte-key', 'x'.repeat(50)].map((k) => Buffer.from(k))) {
      for (let n = 0; n <= 200; n++) {
        const plain = pattern(n, n);
        const scrambled = scrambleBlock(Buffer.from(plain), key);
        assert.equal(scrambled.length, n);
        if (n >= 8) assert.notDeepEqual(scrambled, plain);
        assert.deepEqual(unscrambleBlock(scrambled, key), plain, `${key}: ${n} bytes`);
      }
    }
    const plain = pattern(100);
    assert.notDeepEqual(scrambleBlock(Buffer.from(plain), Buffer.from('secret')),
      scrambleBlock(Buffer.from(plain), Buffer.from('secreT')));
  });

  it('writes and reads the fixture headers in every layout', () => {
    for (const { name, fields: json, hex, older } of fixture.headers) {
      const fields = { ...json, passHash: Buffer.from(json.passHash, 'hex'), verBuild: Buffer.from(json.verBuild, 'hex') };
      assert.equal(buildHeader({ ...fields, version: 0x0D06 }).toString('hex'), hex, name);
      const read = parseHeader(Buffer.from(hex, 'hex'));
      assert.deepEqual(read.problems, []);
      assert.deepEqual(read.fields, { ...fields, version: 0x0D06 });
      for (const layout of older) {
        const { fields: current, problems } = parseHeader(Buffer.from(layout.hex, 'hex'));
        assert.deepEqual(problems, [], `${name} 0x${layout.version.toString(16)}`);
        assert.equal(buildHeader({ ...current, version: 0x0D06 }).subarray(2).toString('hex'),
          layout.currentHex.slice(4), `${name} 0x${layout.version.toString(16)} taken back`);
        assert.equal(current.version, layout.version);
      }
    }
  });
});

// --- the peer --------------------------------------------------------------------------------

describe('test peer', () => {
  let peer;
  before(async () => { peer = await startPeer(); });
  after(() => peer.stop());
  beforeEach(() => peer.reset());

  const send = async (request, options) => exchange(peer.port, Buffer.concat([request.header, request.body]), options);
  const lastRecord = async () => (await peer.requests()).at(-1);

  it('records well-formed requests and answers them by type', async () => {
    const cases = [
      // [what, request, answer code]
      ['no data', { dataType: 11 }, 4],
      ['40 bytes go plain', { dataType: 20, data: pattern(40) }, 4],
      ['41 bytes go compressed', { dataType: 25, data: pattern(41) }, 4],
      ['CRC over the first 1024 bytes', { dataType: 25, data: pattern(5000, 3) }, 4],
      ['a command', { dataType: 6, data: pattern(300) }, 1],
      ['scrambled plain', { dataType: 6, data: pattern(20), password: 'secret', scramble: true }, 1],
      ['scrambled compressed', { dataType: 13, data: pattern(700), password: 'Pässwort', scramble: true }, 1],
      ['password, not scrambled', { dataType: 11, password: 'secret' }, 4],
    ];
    for (const [what, options, code] of cases) {
      await peer.config({ password: options.password ?? '' });
      const request = buildRequest(options);
      const { bytes, ending } = await send(request);
      assert.equal(ending, 'end', what);
      const answer = readAnswer(bytes);
      assert.equal(answer.header.dataType, 10, what);
      assert.equal(statusOf(answer.plain).code, code, what);

      const record = await lastRecord();
      assert.deepEqual(record.problems, [], what);
      assert.equal(record.headerHex, request.header.toString('hex'), what);
      assert.equal(record.header.dataType, options.dataType, what);
      assert.equal(record.header.sizeRaw, request.plain.length, what);
      assert.equal(record.header.user, 'alice', what);
      assert.equal(record.header.machine, 'Render07', what);
      assert.equal(record.header.timeOffset, -3600, what);
      assert.equal(record.header.scrambled, Number(Boolean(options.scramble)), what);
      assert.equal(Buffer.from(record.data, 'base64').toString('hex'), request.plain.toString('hex'), what);
      assert.equal(Buffer.from(record.wire, 'base64').toString('hex'), request.body.toString('hex'), what);
      assert.deepEqual(record.answer, { source: 'handler', dataType: 10, fault: null, status: { code } }, what);
    }
  });

  it('finds every fault in a request and refuses it with the matching code', async () => {
    const set = (offset, ...values) => ({ header }) => { values.forEach((v, i) => { header[offset + i] = v; }); };
    const cases = [
      // [request, change, expected problem, answer code, password the peer knows]
      [{ dataType: 6 }, set(20, 2), 'count 2, expected 1', 3],
      [{ dataType: 6 }, set(23, 3), 'senderKind 3, expected 17', 3],
      [{ dataType: 6 }, set(211, 0x34), 'version bytes 080030340000', 3],
      [{ dataType: 6 }, set(186, 1), 'reservedWord 1, expected 0', 3],
      [{ dataType: 6 }, set(77, 1), 'reserved or padding byte 77 not zero', 3],
      [{ dataType: 6 }, set(5, 1), 'reserved or padding byte 5 not zero', 3],
      [{ dataType: 6 }, set(24, 60), 'machine: length 60 above 50', 3],
      [{ dataType: 6 }, set(34, 0x41), 'machine: byte after the text not zero', 3],
      [{ dataType: 6, data: pattern(41) }, ({ header, body }) => { body[0] ^= 0xFF; header[10] = 1; }, 'zlib:', 3],
      [{ dataType: 6, data: pattern(100) }, ({ header }) => header.writeUInt32LE(101, 16), 'data of 100 bytes, sizeRaw 101', 3],
      [{ dataType: 6, data: pattern(100) }, ({ header }) => { header[188] ^= 1; }, 'crc 0x', 17],
      [{ dataType: 6, data: pattern(41) }, ({ header }) => { header[10] = 0; }, 'compression rule: sizeRaw 41 with compressed 0', 3],
      [{ dataType: 7, data: pattern(10) }, ({ header }) => { header[11] = 1; }, 'scrambled without a password', 3],
      [{ dataType: 6, data: pattern(10), password: 'secret' }, null, 'scrambled 0 for JobCommandSend with a password', 3, 'secret'],
      [{ dataType: 23, password: 'secret', scramble: true }, ({ header }) => { header[11] = 1; },
        'scrambled 1 for GlobalInfoRequest with a password', 3, 'secret'],
      [{ dataType: 23, password: 'Secret' }, null, 'passHash does not match the password', 11, 'secret'],
      [{ dataType: 23 }, null, 'passHash does not match the password', 11, 'secret'],
      [{ dataType: 6, data: pattern(100) }, ({ header }) => header.writeUInt32LE(262144001, 12), 'sizes beyond the limits', 3],
    ];
    for (const [options, change, problem, code, password = ''] of cases) {
      await peer.config({ password });
      const request = buildRequest(options);
      change?.(request);
      const { bytes } = await send(request);
      assert.equal(statusOf(readAnswer(bytes).plain).code, code, problem);
      const record = await lastRecord();
      assert.ok(record.problems[0].startsWith(problem), `${problem}: ${record.problems}`);
      assert.equal(record.refusal, code);
      assert.equal(record.answer.source, 'refusal');
    }
  });

  it('reads older header layouts and refuses them as incompatible', async () => {
    const { header } = buildRequest({ dataType: 23 });
    const fields = parseHeader(header).fields;
    for (const version of [0x0D05, 0x0D04, 0x0D03, 0x0D02]) {
      const { bytes } = await exchange(peer.port, buildHeader({ ...fields, version }));
      assert.equal(statusOf(readAnswer(bytes).plain).code, 2);
      const record = await lastRecord();
      assert.equal(record.problems[0], `header version 0x${version.toString(16)}`);
      assert.equal(record.header.dataType, 23);
      assert.equal(record.header.machine, 'Render07');
    }
    const unknown = Buffer.from(header);
    unknown.writeUInt16LE(0x0D07, 0);
    const { bytes } = await exchange(peer.port, unknown);
    assert.equal(statusOf(readAnswer(bytes).plain).code, 2);
    assert.deepEqual((await lastRecord()).problems, ['unknown header version 0xd07']);
  });

  it('drops a request cut short without answering', async () => {
    const request = buildRequest({ dataType: 6, data: pattern(300) });
    const message = Buffer.concat([request.header, request.body]);
    for (const [cut, problem] of [[100, 'header cut short: 100 of 214 bytes'], [0, 'no request received'],
      [HEADER_SIZE + 5, `data cut short: 5 of ${request.body.length} bytes`]]) {
      const socket = net.connect(peer.port, '127.0.0.1');
      await new Promise((resolve) => socket.once('connect', resolve));
      const answer = [];
      socket.on('data', (chunk) => answer.push(chunk));
      const closed = new Promise((resolve) => socket.once('close', resolve));
      socket.end(message.subarray(0, cut));
      await closed;
      assert.equal(Buffer.concat(answer).length, 0);
      const record = await lastRecord();
      assert.deepEqual(record.problems, [problem]);
      assert.equal(record.answer, null);
    }
  });

  it('sends scripted answers exactly as described', async () => {
    const record = Buffer.concat([Buffer.from([0x03, 0xC5]), pattern(98)]);
    const cases = [
      // [answer, check of what arrives]
      [{ status: { code: 14, itemsDone: 3, itemsRefused: 2 } }, ({ header, wire }) => {
        assert.deepEqual([header.compressed, header.sizeWire, header.sizeRaw, header.dataType], [0, 6, 6, 10]);
        assert.equal(wire.toString('hex'), '0e0003000200');
        assert.equal(header.crc, crc32(wire));
      }],
      [{ dataType: 24, data: record.toString('base64') }, ({ header, plain }) => {
        assert.deepEqual([header.compressed, header.sizeRaw, header.dataType, header.count], [1, 100, 24, 1]);
        assert.deepEqual(plain, record);
        assert.equal(header.crc, crc32(record));
      }],
      [{ dataType: 24, dataHex: record.toString('hex'), compress: false }, ({ header, wire }) => {
        assert.deepEqual([header.compressed, header.sizeWire], [0, 100]);
        assert.deepEqual(wire, record);
      }],
      [{ dataType: 26, dataHex: pattern(2000).toString('hex'), crcOver: 'wire' }, ({ header, wire, plain }) => {
        assert.deepEqual(plain, pattern(2000));
        assert.equal(header.crc, crc32(wire.subarray(0, 1024)));
      }],
      [{ dataType: 24, dataHex: record.toString('hex'), scramble: true }, ({ header, plain }) => {
        assert.equal(header.scrambled, 1);
        assert.deepEqual(plain, record);
      }],
      [{ dataType: 2, data: '' }, ({ header, wire }) => {
        assert.deepEqual([header.compressed, header.sizeWire, header.sizeRaw, header.crc], [1, 0, 0, 0]);
        assert.equal(wire.length, 0);
      }],
      [{ status: { code: 1 }, header: { verMajor: 9, machine: 'Elsewhere', passHash: 'ff'.repeat(16) } }, ({ raw }) => {
        assert.equal(raw[208], 9);
        assert.equal(raw.subarray(24, 35).toString('latin1'), '\x09\x00Elsewhere');
        assert.equal(raw.subarray(192, 208).toString('hex'), 'ff'.repeat(16));
      }],
    ];
    await peer.config({ password: 'secret' });
    for (const [answer, check] of cases) {
      await peer.queue(answer);
      const { bytes, ending } = await send(buildRequest({ dataType: 23, password: 'secret' }));
      assert.equal(ending, 'end');
      check({ ...readAnswer(bytes, 'secret'), raw: bytes });
      assert.equal((await lastRecord()).answer.source, 'queue');
    }
  });

  it('prefers the queue, by type where asked, then the handlers', async () => {
    await peer.queue({ forType: 23, status: { code: 9 } });
    await peer.queue({ status: { code: 8 } });
    const codes = [];
    for (const dataType of [6, 23, 6]) {
      const { bytes } = await send(buildRequest({ dataType }));
      codes.push(statusOf(readAnswer(bytes).plain).code);
    }
    assert.deepEqual(codes, [8, 9, 1]);
    assert.deepEqual((await peer.requests()).map((r) => r.answer.source), ['queue', 'queue', 'handler']);
    assert.equal((await peer.status()).queued, 0);
  });

  it('injects every fault as described', async () => {
    const record = Buffer.concat([Buffer.from([0x03, 0xC5]), pattern(298)]);
    const data = { dataType: 24, dataHex: record.toString('hex') };
    const cases = [
      // [queued answer, check of what the client sees]
      [{ fault: 'wrongCrc' }, ({ bytes, ending }) => {
        const { header, plain } = readAnswer(bytes);
        assert.equal(ending, 'end');
        assert.equal(statusOf(plain).code, 1);
        assert.notEqual(header.crc, crc32(plain));
      }],
      [{ ...data, fault: 'badZlib' }, ({ bytes }) => assert.throws(() => readAnswer(bytes), { code: 'Z_DATA_ERROR' })],
      [{ status: { code: 1 }, fault: 'badZlib' }, ({ bytes }) => {
        assert.equal(bytes[10], 1);
        assert.throws(() => readAnswer(bytes), { code: 'Z_DATA_ERROR' });
      }],
      [{ ...data, fault: 'streamEnd', params: { hex: '00ff00' } }, ({ bytes }) => {
        const { header, wire } = readAnswer(bytes);
        assert.equal(bytes.length, HEADER_SIZE + header.sizeWire);
        assert.deepEqual(wire.subarray(-3), Buffer.from('00ff00', 'hex'));
        assert.deepEqual(zlib.inflateSync(wire.subarray(0, -3)), record);
      }],
      [{ ...data, fault: 'streamEnd', params: { cut: 4 } }, ({ bytes }) => {
        const wire = bytes.subarray(HEADER_SIZE);
        assert.equal(wire.length, bytes.readUInt32LE(12));
        assert.deepEqual(zlib.inflateSync(wire, { finishFlush: zlib.constants.Z_SYNC_FLUSH }), record);
        assert.throws(() => zlib.inflateSync(wire), { code: 'Z_BUF_ERROR' });
      }],
      [{ ...data, fault: 'wrongSizeRaw' }, ({ bytes }) => {
        const { header, plain } = readAnswer(bytes);
        assert.equal(header.sizeRaw, 301);
        assert.deepEqual(plain, record);
      }],
      [{ ...data, fault: 'wrongSizeRaw', params: { sizeRaw: 299 } }, ({ bytes }) => assert.equal(readAnswer(bytes).header.sizeRaw, 299)],
      [{ ...data, fault: 'hugeSizeRaw' }, ({ bytes }) => {
        const { header } = readAnswer(bytes);
        assert.deepEqual([header.compressed, header.sizeRaw], [1, 2000000000]);
        assert.ok(header.sizeWire < 300);
        assert.equal(bytes.length, HEADER_SIZE + header.sizeWire);
      }],
      [{ fault: 'sizeWireOverLimit' }, ({ bytes }) => assert.equal(readAnswer(bytes).header.sizeWire, 262144001)],
      [{ fault: 'wrongHeaderVersion' }, ({ bytes }) => {
        assert.equal(bytes.readUInt16LE(0), 0x0D05);
        assert.equal(bytes.length, 206 + bytes.readUInt32LE(4));
      }],
      [{ fault: 'wrongHeaderVersion', params: { version: 0x0E01 } }, ({ bytes }) => {
        assert.equal(bytes.readUInt16LE(0), 0x0E01);
        assert.equal(statusOf(readAnswer(bytes).plain).code, 1);
      }],
      [{ ...data, fault: 'wrongRecordVersion' }, ({ bytes }) => {
        const { header, plain } = readAnswer(bytes);
        assert.equal(plain.readUInt16LE(0), 0xC502);
        assert.equal(header.crc, crc32(plain.subarray(0, 1024)));
      }],
      [{ ...data, fault: 'wrongRecordVersion', params: { version: 0x1234 } },
        ({ bytes }) => assert.equal(readAnswer(bytes).plain.readUInt16LE(0), 0x1234)],
      [{ fault: 'headerCut' }, ({ bytes, ending }) => assert.deepEqual([bytes.length, ending], [100, 'end'])],
      [{ fault: 'headerCut', params: { bytes: 40 } }, ({ bytes }) => assert.equal(bytes.length, 40)],
      [{ ...data, fault: 'dataCut' }, ({ bytes, ending }) => {
        assert.equal(ending, 'end');
        assert.equal(bytes.length, HEADER_SIZE + Math.floor(bytes.readUInt32LE(12) / 2));
      }],
      [{ ...data, fault: 'dataCut', params: { bytes: 3 } }, ({ bytes }) => assert.equal(bytes.length, HEADER_SIZE + 3)],
      [{ fault: 'closeBeforeAnswer' }, ({ bytes, ending }) => assert.deepEqual([bytes.length, ending], [0, 'end'])],
      [{ fault: 'noAnswer', params: { holdMs: 200 } }, ({ bytes, ending }) => assert.deepEqual([bytes.length, ending], [0, 'end'])],
      [{ ...data, fault: 'stall', params: { holdMs: 200 } }, ({ bytes, ending }) => {
        assert.equal(ending, 'end');
        assert.equal(bytes.length, HEADER_SIZE + Math.floor(bytes.readUInt32LE(12) / 2));
      }],
      [{ fault: 'stall', params: { afterBytes: 75, holdMs: 200 } }, ({ bytes }) => assert.equal(bytes.length, 75)],
      [{ fault: 'drip' }, ({ bytes, chunks, ending }) => {
        assert.equal(ending, 'end');
        assert.equal(statusOf(readAnswer(bytes).plain).code, 1);
        assert.ok(chunks > 20, `${chunks} pieces`);
      }],
      [{ fault: 'resetBeforeRead' }, ({ bytes, ending }) => assert.deepEqual([bytes.length, ending], [0, 'reset'])],
    ];
    for (const [answer, check] of cases) {
      await peer.queue(answer);
      const seen = await send(buildRequest({ dataType: 6, data: pattern(50) }));
      check(seen);
      const { fault } = (await lastRecord()).answer;
      assert.equal(fault, answer.fault);
    }
    assert.equal((await lastRecord()).header, null, 'reset before the request was read');
  });

  it('lets go of a held connection when the client gives up or the peer is reset', async () => {
    await peer.queue({ fault: 'noAnswer' });
    const given = await send(buildRequest({ dataType: 6 }), { closeAfterMs: 100 });
    assert.equal(given.ending, 'waited');
    await waitFor(async () => (await peer.status()).open === 0);

    await peer.queue({ fault: 'stall' });
    const held = send(buildRequest({ dataType: 6 }));
    await waitFor(async () => (await peer.requests())[1]?.answer);
    await peer.reset();
    assert.equal((await held).ending, 'end');
  });

  it('refuses control commands it cannot carry out', async () => {
    const cases = [
      [{ cmd: 'dance' }, 'unknown command "dance"'],
      [{ cmd: 'queue', answer: { fault: 'explode' } }, 'unknown fault "explode"'],
      [{ cmd: 'queue', answer: { data: 'AAAA' } }, 'data needs a dataType'],
      [{ cmd: 'queue', answer: { status: { code: 1 }, dataType: 24 } }, 'give status or dataType, not both'],
      [{ cmd: 'queue', answer: { fault: 'resetBeforeRead', forType: 6 } }, 'resetBeforeRead cannot wait for a type'],
      [{ cmd: 'queue', answer: { dataType: 300 } }, 'dataType must be a byte'],
      [{ cmd: 'queue' }, 'answer must be an object'],
      [{ cmd: 'queue', answer: { status: 5 } }, 'status needs a byte code and 16-bit counts'],
      [{ cmd: 'queue', answer: { status: { code: 1, itemsDone: 40000 } } }, 'status needs a byte code and 16-bit counts'],
      [{ cmd: 'queue', answer: { dataType: 24, dataHex: 'abc' } }, 'dataHex must be pairs of hex digits'],
      [{ cmd: 'queue', answer: { status: {}, header: { crc: 1, verison: 2 } } }, 'unknown header fields: verison'],
      [{ cmd: 'queue', answer: { fault: 'drip', params: 3 } }, 'params must be an object'],
      [{ cmd: 'addJob', job: {} }, 'a job needs an id'],
      [{ cmd: 'changeJob', id: '404' }, 'no job 404'],
      [{ cmd: 'removeJob', id: '404' }, 'no job 404'],
      [{ cmd: 'jobListAnswer', unlistedRecords: 32768 }, 'unlistedRecords takes 0 to 32767'],
      [{ cmd: 'jobListAnswer', unlistedRecords: '5' }, 'unlistedRecords takes 0 to 32767'],
    ];
    await peer.send({ cmd: 'addJob', job: { id: '7' } });
    cases.push([{ cmd: 'addJob', job: { id: 7 } }, 'job 7 is already queued']);
    cases.push([{ cmd: 'addJobs', jobs: [{ id: '8' }, { id: '7' }] }, 'job 7 is already queued']);
    cases.push([{ cmd: 'addJobs', jobs: [{ id: '9' }, { id: '9' }] }, 'job 9 is already queued']);
    for (const [command, error] of cases) assert.deepEqual(await peer.send(command), { ok: false, error });
    assert.equal((await peer.status()).queued, 0);
    assert.deepEqual((await peer.send({ cmd: 'farm' })).farm.jobs.map((job) => job.id), ['7'], 'a refused batch adds none');
  });

  it('queues a batch of jobs in order, all changed at one tick of the clock', async () => {
    await peer.reset();
    await peer.send({ cmd: 'addJob', job: { id: '1' } });
    const { clock } = await peer.send({ cmd: 'addJobs', jobs: [{ id: '3' }, { id: 2, user: 'ada' }] });
    const { jobs } = (await peer.send({ cmd: 'farm' })).farm;
    assert.deepEqual(jobs.map(({ id, changed }) => [id, changed]), [['1', clock - 1], ['3', clock], ['2', clock]]);
  });
});

describe('answers built ahead and connections held', () => {
  // A JobListRequest (488 bytes) for every job changed since `lastUpdate`, as full records.
  function jobListRequest(lastUpdate) {
    const data = Buffer.alloc(488);
    data.writeBigInt64LE(BigInt(lastUpdate), 0);
    data.writeUInt16LE(0xC605, 8);
    data[477] = 0xFF;
    data[478] = 3;
    const request = buildRequest({ dataType: 25, data });
    return Buffer.concat([request.header, request.body]);
  }
  // The job list's server time and the IDs of its records.
  function listOf(bytes) {
    const { plain } = readAnswer(bytes);
    const records = plain.readInt16LE(15392016);
    const ids = Array.from({ length: records }, (_, k) => String(plain.readBigUInt64LE(15392020 + 77468 * k + 3132)));
    return { serverTime: Number(plain.readBigInt64LE(4)), ids };
  }

  it('answers a repeated job-list request with the answer built for it, and refuses to guess another', async () => {
    const peer = await startPeer();
    try {
      await assert.rejects(peer.control({ cmd: 'jobListAnswer', prepare: true }), /none came yet/);
      const first = listOf((await exchange(peer.port, jobListRequest(0))).bytes);
      await peer.control({ cmd: 'addJobs', jobs: [{ id: '5' }, { id: '6' }] });
      await peer.control({ cmd: 'jobListAnswer', prepare: true });
      const { clock } = await peer.control({ cmd: 'farm' }).then(({ farm }) => farm);
      const ahead = listOf((await exchange(peer.port, jobListRequest(first.serverTime))).bytes);
      assert.deepEqual(ahead, { serverTime: clock, ids: ['5', '6'] }, 'built before the request came');

      // Another request than the one the answer was built for (since another time), or the
      // request it was built for after the farm changed: no answer.
      await peer.control({ cmd: 'jobListAnswer', prepare: true });
      assert.equal((await exchange(peer.port, jobListRequest(first.serverTime))).bytes.length, 0);
      await peer.control({ cmd: 'jobListAnswer', prepare: true });
      await peer.control({ cmd: 'changeJob', id: '5', changes: { priority: 9 } });
      assert.equal((await exchange(peer.port, jobListRequest(ahead.serverTime))).bytes.length, 0);
      // As asked for then, it is built when it comes.
      assert.deepEqual(listOf((await exchange(peer.port, jobListRequest(ahead.serverTime))).bytes).ids, ['5']);
    } finally {
      await peer.stop();
    }
  });

  it('holds connections, unread and unanswered, until told to serve', async () => {
    const peer = await startPeer(['--hold']);
    try {
      const request = buildRequest({ dataType: 23 });
      const held = exchange(peer.port, Buffer.concat([request.header, request.body]));
      await waitFor(async () => (await peer.status()).open === 1);
      assert.deepEqual(await peer.status(), { ok: true, queued: 0, requests: 0, open: 1 });
      await peer.control({ cmd: 'serve' });
      assert.equal(readAnswer((await held).bytes).header.dataType, 24);
    } finally {
      await peer.stop();
    }
  });
});

describe('the farm carries out commands', () => {
  let peer;
  before(async () => { peer = await startPeer(); });
  after(() => peer.stop());

  // A JobCommandSend (80,044 bytes): the IDs, the command byte and its parameter.
  function jobCommand(ids, command) {
    const data = Buffer.alloc(80044);
    data.writeUInt16LE(0xCA01, 0);
    data.writeUInt16LE(ids.length, 2);
    ids.forEach((id, i) => data.writeBigUInt64LE(BigInt(id), 8 + 8 * i));
    data[80008] = command;
    return data;
  }

  const JOBS = [
    { id: '1', user: 'Ben', statusFlags: 1, framesTotal: 10, framesDone: 4 },
    { id: '2', user: 'Ben', statusFlags: 2, framesTotal: 10, framesDone: 4 },
    { id: '3', user: 'Ben', statusFlags: 4, framesTotal: 10, framesDone: 10 },
    { id: '4', user: 'Ada', statusFlags: 4, framesTotal: 10, framesDone: 4 },
    // Rendering, though its own status says it waits for other jobs: stopped, it waits again.
    { id: '5', user: 'Ben', statusFlags: 2, status: 40, framesTotal: 10, framesDone: 4 },
  ];

  it('changes the jobs as each command does, and refuses the jobs of others to a user who is no administrator', async () => {
    const cases = [
      // [login, command, IDs, answer status, the jobs after as "id flags framesDone"]
      ['ada', 3, ['1', '2'], { code: 1, itemsDone: 0, itemsRefused: 0 }, ['1 4 4', '2 4 4', '3 4 10', '4 4 4', '5 2 4']],
      ['ada', 2, ['3', '4', '1'], { code: 1, itemsDone: 0, itemsRefused: 0 }, ['1 1 4', '2 2 4', '3 16 10', '4 1 4', '5 2 4']],
      ['ada', 8, ['1', '2', '5'], { code: 1, itemsDone: 0, itemsRefused: 0 }, ['1 1 4', '2 1 4', '3 4 10', '4 4 4', '5 8 4']],
      ['ada', 10, ['2', '4', '5'], { code: 1, itemsDone: 0, itemsRefused: 0 }, ['1 1 4', '2 1 0', '3 4 10', '4 4 0', '5 8 0']],
      ['ada', 7, ['2', '9'], { code: 1, itemsDone: 0, itemsRefused: 0 }, ['1 1 4', '3 4 10', '4 4 4', '5 2 4']],
      ['ada', 5, ['1'], { code: 1, itemsDone: 0, itemsRefused: 0 }, ['1 1 4', '2 2 4', '3 4 10', '4 4 4', '5 2 4']],
      ['ben', 2, ['3', '4'], { code: 14, itemsDone: 1, itemsRefused: 1 }, ['1 1 4', '2 2 4', '3 16 10', '4 4 4', '5 2 4']],
      ['ben', 11, ['4'], { code: 14, itemsDone: 0, itemsRefused: 1 }, ['1 1 4', '2 2 4', '3 4 10', '4 4 4', '5 2 4']],
      ['nobody', 7, ['4'], { code: 1, itemsDone: 0, itemsRefused: 0 }, ['1 1 4', '2 2 4', '3 4 10', '5 2 4']],
    ];
    for (const [login, command, ids, status, after] of cases) {
      const what = `${login}: command ${command} on ${ids}`;
      await peer.reset();
      await peer.send({ cmd: 'users', users: [{ name: 'Ada', loginUser: 'ada', isAdmin: true, uniqueID: 1 },
        { name: 'Ben', loginUser: 'ben', uniqueID: 2 }] });
      await peer.send({ cmd: 'addJobs', jobs: JOBS });
      const request = buildRequest({ dataType: 6, data: jobCommand(ids, command), user: login });
      const { bytes } = await exchange(peer.port, Buffer.concat([request.header, request.body]));
      assert.deepEqual(statusOf(readAnswer(bytes).plain), status, what);
      const { jobs } = (await peer.send({ cmd: 'farm' })).farm;
      assert.deepEqual(jobs.map((job) => `${job.id} ${job.statusFlags} ${job.framesDone}`), after, what);
    }
  });
});

describe('test peer with a TCP control channel', () => {
  it('takes the same commands on a control socket and quits on request', async () => {
    const child = spawn(process.execPath, [path.join(__dirname, 'peer.js'), '--control', 'tcp'], { stdio: ['ignore', 'pipe', 'inherit'] });
    const exited = new Promise((resolve) => child.once('exit', resolve));
    const [first] = await once(readline.createInterface({ input: child.stdout }), 'line');
    const [, port, controlPort] = /^PORT (\d+) CONTROL (\d+)$/.exec(first).map(Number);

    const control = net.connect(controlPort, '127.0.0.1');
    const replies = readline.createInterface({ input: control })[Symbol.asyncIterator]();
    const command = async (json) => { control.write(`${JSON.stringify(json)}\n`); return JSON.parse((await replies.next()).value); };

    assert.deepEqual(await command({ cmd: 'queue', answer: { status: { code: 5 } } }), { ok: true, queued: 1 });
    const request = buildRequest({ dataType: 6 });
    const { bytes } = await exchange(port, Buffer.concat([request.header, request.body]));
    assert.equal(statusOf(readAnswer(bytes).plain).code, 5);
    assert.equal((await command({ cmd: 'requests' })).requests.length, 1);
    assert.deepEqual(await command({ cmd: 'quit' }), { ok: true });
    assert.equal(await exited, 0);
  });
});

function once(emitter, event) {
  return new Promise((resolve) => emitter.once(event, (...args) => resolve(args)));
}

// Waits until the condition holds, as long as the peer may take to let a connection go.
async function waitFor(condition) {
  const deadline = Date.now() + LIMITS.holdMs;
  while (Date.now() < deadline) {
    if (await condition()) return;
    await new Promise((resolve) => setTimeout(resolve, 10));
  }
  assert.fail(`condition not met within ${LIMITS.holdMs} ms`);
}
