'use strict';
// FrameStatJob, FrameStat and FrameStatPart over frame-statistics files written by the
// statistics generator (current and older records) and one written here with Buffer:
// every value read, clamped indexes, a job without records, and the loader's refusals.

const { describe, it, before } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const kq = require('./addon.js');
const { makeStatsFolder, percentOf } = require('./statsFiles.js');
const { assertRefusals } = require('./dataFileClasses.js');

// Ten 120-byte records: record i has frame number 100 + i; the load bytes of its parts and
// its log start cover the edges of their conversions.
const LOAD_BYTES = [255, 128, 51, 0, 1];
const LOG_STARTS = [0, 1700000000, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFF];
function tenRecords() {
  const file = Buffer.alloc(10 * 120);
  for (let i = 0; i < 10; i++) {
    const record = file.subarray(i * 120, (i + 1) * 120);
    record.writeUInt32LE(LOG_STARTS[i % LOG_STARTS.length], 0);
    record.writeInt32LE(-i, 4);
    record.writeUInt16LE(0xFFFF - i, 8);
    record.writeUInt16LE(100 + i, 10);
    record.writeUInt16LE(4, 12);
    record.write(`pc0${i}`, 14, 'latin1');
    record[66] = 200 + i;
    LOAD_BYTES.forEach((byte, k) => {
      record.writeUInt16LE(60000 + k, 68 + 10 * k);
      record[70 + 10 * k] = byte;
      record[71 + 10 * k] = 255 - byte;
      record[72 + 10 * k] = k + 1;
    });
  }
  return file;
}

let stats;
before(() => {
  stats = makeStatsFolder('frame');
  fs.writeFileSync(stats.file('ten.stat'), tenRecords());
});

function loaded(name) {
  const job = kq.datafiles()._frameStatJob();
  assert.equal(job.loadFromFile(stats.file(name)), true, job.getError());
  return job;
}

const frameAsRead = (frame) => ({
  logFileStart: frame.logFileStart.getTime(),
  logFileStartFrame: frame.logFileStartFrame,
  renderTime5Sec: frame.renderTime5Sec,
  frameNrJob: frame.frameNrJob,
  client: frame.client,
  averageValue: frame.averageValue,
  parts: Array.from({ length: frame.partMax() }, (_, k) => {
    const { jobMemoryMB, jobCPU, nonJobCPU, renderThreads } = frame.part(k);
    return { jobMemoryMB, jobCPU, nonJobCPU, renderThreads };
  }),
});

// The stored local seconds read as signed are the Date's seconds, without any offset.
const frameAsWritten = (record) => ({
  logFileStart: (record.logFileStart | 0) * 1000,
  logFileStartFrame: record.logFileStartFrame,
  renderTime5Sec: record.renderTime5Sec,
  frameNrJob: record.frameNrJob,
  client: Buffer.from(record.client, 'latin1').toString('utf8'),
  averageValue: record.averageValue,
  parts: record.parts.map((part) => ({ jobMemoryMB: part.jobMemoryMB, jobCPU: percentOf(part.jobCPU),
    nonJobCPU: percentOf(part.nonJobCPU), renderThreads: part.renderThreads })),
});

describe('FrameStatJob', () => {
  it('starts without records and has no frame to give', () => {
    const job = kq.datafiles()._frameStatJob();
    assert.equal(job.frameMax(), 0);
    assert.equal(job.getError(), '');
    for (const index of [0, -1, 5]) assert.equal(job.frame(index), undefined);
  });

  for (const name of ['frames.stat', 'framesOld.stat', 'frames600.stat', 'framesLongClient.stat']) {
    it(`reads every record of ${name}`, () => {
      const expected = stats.expected(name);
      const job = loaded(name);
      assert.equal(job.frameMax(), expected.length);
      expected.forEach((record, i) => {
        assert.deepEqual(frameAsRead(job.frame(i)), frameAsWritten(record), `frame ${i}`);
      });
    });
  }

  it('clamps frame and part indexes, and converts load bytes and log starts', () => {
    const job = loaded('ten.stat');
    assert.equal(job.frameMax(), 10);
    for (const [index, record] of [[-4, 0], [0, 0], [3, 3], [9, 9], [50, 9], [-(2 ** 31), 0], [2 ** 31 - 1, 9]]) {
      assert.equal(job.frame(index).frameNrJob, 100 + record, `frame(${index})`);
    }
    const frame = job.frame(3);
    assert.deepEqual([frame.logFileStartFrame, frame.renderTime5Sec, frame.client, frame.averageValue],
      [-3, 0xFFFF - 3, 'pc03', 203]);
    assert.equal(frame.partMax(), 5);
    for (const [index, part] of [[-1, 0], [0, 0], [2, 2], [4, 4], [9, 4]]) {
      assert.equal(frame.part(index).jobMemoryMB, 60000 + part, `part(${index})`);
    }
    assert.deepEqual(LOAD_BYTES.map((_, k) => frame.part(k).jobCPU), [100, 50.19607925415039, 20, 0, percentOf(1)]);
    assert.deepEqual(LOAD_BYTES.map((_, k) => frame.part(k).nonJobCPU), [0, percentOf(127), percentOf(204), 100,
      percentOf(254)]);
    assert.deepEqual(LOG_STARTS.map((_, i) => job.frame(i).logFileStart.getTime()),
      [0, 1700000000000, 2147483647000, -2147483648000, -1000]);
  });

  it('hands out snapshots: a later load changes no frame taken before', () => {
    const job = loaded('ten.stat');
    const [frame, part] = [job.frame(2), job.frame(2).part(1)];
    assert.equal(job.loadFromFile(stats.file('frames.stat')), true);
    assert.equal(frame.frameNrJob, 102);
    assert.equal(part.jobMemoryMB, 60001);
    assert.equal(job.frameMax(), 3);
  });

  it('reports missing, empty and misaligned files, holding no records after them', () => {
    const file = (name) => stats.file(name);
    for (const [name, error] of [
      ['none.stat', `File ${file('none.stat')} doesn't exist. _frameStatJob::loadFromFile`],
      ['framesEmpty.stat', `File ${file('framesEmpty.stat')} is empty. _frameStatJob::loadFromFile`],
      ['frames250.stat', `Unable to read '${file('frames250.stat')}': Filesize 250 does not align to data size 120`],
    ]) {
      const job = loaded('ten.stat');
      assert.equal(job.loadFromFile(file(name)), false, name);
      assert.equal(job.getError(), error);
      assert.equal(job.frameMax(), 0);
      assert.equal(job.frame(0), undefined);
    }
  });

  it('opens a file whose name holds characters beyond ASCII', () => {
    const name = 'fr\u00e4mes \u65e5\u672c.stat';
    fs.copyFileSync(stats.file('ten.stat'), stats.file(name));
    assert.equal(loaded(name).frameMax(), 10);
  });

  it('refuses arguments of the wrong type with its texts', () => {
    const job = loaded('ten.stat');
    const frame = job.frame(0);
    assertRefusals([
      [job, 'loadFromFile', [null], 'loadFromFile expects String (FileName)'],
      [job, 'frame', ['1'], 'frame expects Int32 (frame)'],
      [job, 'frame', [], 'frame expects Int32 (frame)'],
      [frame, 'part', [1.25], 'part expects Int32 (idx)'],
    ]);
    assert.equal(job.frameMax(), 10);
  });
});
