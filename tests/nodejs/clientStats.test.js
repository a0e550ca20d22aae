'use strict';
// ClientStatsData and the day, sample, hour and job-thread classes over client statistics
// files written by the statistics generator and one variant made here: every value read,
// clamped indexes, job threads in use, refused files leaving a cleared image, and days as
// snapshots of the image they were taken from.

const { describe, it, before } = require('node:test');
const assert = require('node:assert/strict');
const kq = require('./addon.js');
const { makeStatsFolder, editGzipped, LAYOUT, percentOf } = require('./statsFiles.js');
const { assertRefusals } = require('./dataFileClasses.js');

// Day 57 of the variant: samples 100 to 102 with job threads in use up to slot 3, all, none;
// hour 5 with slots 0 and 1 in use; load bytes, short job IDs and a negative memory total.
const DAY = 57;
const STATUSES = { 100: [1, 2, 3, -1, 4, 4, 4, 4], 101: [0, 1, 2, 3, 4, 5, 6, 7], 102: [-1, 3, 3, 3, 3, 3, 3, 3] };
const SHORT_IDS = [[0, '{AAA }'], [257, '{AABa}'], [65578, '{AHEbt}'], [0x80000001, null]];
let stats;
before(() => {
  stats = makeStatsFolder('client');
  editGzipped(stats.file('client.kqz'), stats.file('clientEdited.kqz'), (bytes) => {
    for (const [sample, statuses] of Object.entries(STATUSES)) {
      statuses.forEach((status, slot) => bytes.writeInt8(status, LAYOUT.clientSampleThread(DAY, Number(sample), slot)));
    }
    [0, 1, -1, 0, 5].forEach((successful, slot) => {
      bytes.writeInt8(successful, LAYOUT.clientHourThread(DAY, 5, slot) + 4);
    });
    [255, 128, 51].forEach((cpu, i) => { bytes[LAYOUT.clientSample(DAY, 110 + i) + 1] = cpu; });
    bytes.writeInt16LE(-5, LAYOUT.clientSample(DAY, 110) + 8);
    SHORT_IDS.forEach(([id], slot) => {
      const at = LAYOUT.clientSampleThread(DAY, 120, slot);
      bytes.writeUInt32LE(id, at + 4);
      bytes[at + 1] = 255;
      bytes.writeUInt16LE(65535, at + 2);
    });
  });
});

const newStats = () => kq.datafiles()._kqClientStats_data();
function loaded(name = 'client.kqz') {
  const client = newStats();
  assert.equal(client.loadFromFile(stats.file(name)), true, client.getError());
  return client;
}

const pick = (object, names) => Object.fromEntries(names.map((name) => [name, object[name]]));
const SAMPLE = ['userLoggedIn', 'cpuTotal', 'memTotal10MB'];
const SAMPLE_THREAD = ['status', 'cpuRender', 'memRender10MB', 'jobIDShort'];
const HOUR_THREAD = ['framesDone', 'jobCrashed', 'jobAborted', 'jobSuccessful'];

// A cleared image: every slot free.
function assertCleared(client) {
  for (const index of [0, 90, 179]) {
    const day = client.days(index);
    assert.deepEqual([day.daySet, day.day], [false, 0]);
    const sample = day.data(1234);
    assert.deepEqual(pick(sample, SAMPLE), { userLoggedIn: false, cpuTotal: 0, memTotal10MB: 0 });
    assert.equal(sample.jobThreadMax(), 0);
    assert.equal(sample.jobThread(3).status, -1);
    assert.equal(day.dataHourly(23).jobThreadMax(), 0);
    assert.equal(day.dataHourly(23).jobThread(7).jobSuccessful, -1);
  }
}

describe('ClientStatsData', () => {
  it('starts as a zeroed image of 180 days of 2880 samples and 24 hours', () => {
    const client = newStats();
    assert.deepEqual([client.StructureID, client.getError(), client.daysMax()], [0, '', 180]);
    const day = client.days(0);
    assert.deepEqual([day.dataMax(), day.dataHourlyMax(), day.daySet, day.day], [2880, 24, false, 0]);
  });

  it('reads every value of the days, samples, hours and job threads', () => {
    const expected = stats.expected('client.kqz');
    const client = loaded();
    assert.equal(client.StructureID, expected.StructureID);
    assert.equal(client.getError(), '');
    for (const { index, values, samples, hourly } of expected.days) {
      const day = client.days(index);
      assert.deepEqual(pick(day, ['daySet', 'day']), { daySet: values.daySet !== 0, day: values.day });
      for (const sample of samples) {
        const read = day.data(sample.index);
        assert.deepEqual(pick(read, SAMPLE), { ...sample.values, userLoggedIn: sample.values.userLoggedIn !== 0,
          cpuTotal: percentOf(sample.values.cpuTotal) }, `day ${index} sample ${sample.index}`);
        for (const thread of sample.jobThreads) {
          assert.deepEqual(pick(read.jobThread(thread.index), SAMPLE_THREAD),
            { ...thread.values, cpuRender: percentOf(thread.values.cpuRender) });
        }
      }
      for (const hour of hourly) {
        for (const thread of hour.jobThreads) {
          assert.deepEqual(pick(day.dataHourly(hour.index).jobThread(thread.index), HOUR_THREAD), thread.values);
        }
      }
    }
  });

  it('clamps day, sample, hour and job-thread indexes', () => {
    const client = loaded();
    const dayOf = (i) => client.days(i).day;
    assert.deepEqual([dayOf(-1), dayOf(400), dayOf(2 ** 31 - 1)], [dayOf(0), dayOf(179), dayOf(179)]);
    const day = client.days(DAY);
    const memory = (i) => day.data(i).memTotal10MB;
    assert.deepEqual([memory(5000), memory(-7)], [memory(2879), memory(0)]);
    const framesDone = (hour, slot) => day.dataHourly(hour).jobThread(slot).framesDone;
    assert.deepEqual([framesDone(-5, 0), framesDone(99, 7)], [framesDone(0, 0), framesDone(23, 7)]);
    const sample = day.data(1234);
    assert.deepEqual([sample.jobThread(12).jobIDShort, sample.jobThread(-1).jobIDShort],
      [sample.jobThread(7).jobIDShort, sample.jobThread(0).jobIDShort]);
  });

  it('counts job threads in use up to the first free one', () => {
    const day = loaded('clientEdited.kqz').days(DAY);
    assert.deepEqual([100, 101, 102].map((s) => day.data(s).jobThreadMax()), [3, 8, 0]);
    assert.equal(day.data(100).jobThread(3).status, -1);
    assert.equal(day.dataHourly(5).jobThreadMax(), 2);
    assert.equal(day.dataHourly(5).jobThread(2).jobSuccessful, -1);
    assert.equal(day.dataHourly(6).jobThreadMax(), 8);
  });

  it('converts load bytes, signed memory totals and short job IDs', () => {
    const day = loaded('clientEdited.kqz').days(DAY);
    assert.deepEqual([110, 111, 112].map((s) => day.data(s).cpuTotal), [100, 50.19607925415039, 20]);
    assert.equal(day.data(110).memTotal10MB, -5);
    SHORT_IDS.forEach(([id, text], slot) => {
      const thread = day.data(120).jobThread(slot);
      assert.deepEqual([thread.jobIDShort, thread.cpuRender, thread.memRender10MB], [id | 0, 100, 65535]);
      if (text) assert.equal(thread.jobIDShortStr(), text);
    });
  });

  it('keeps every day as it was taken: a later load, even of the same object, changes none', () => {
    const client = loaded();
    const days = [client.days(0), client.days(DAY)];
    const before = days.map((day) => [day.day, day.data(1234).memTotal10MB]);
    assert.equal(client.loadFromFile(stats.file('clientEdited.kqz')), true);
    assert.equal(client.days(DAY).data(100).jobThreadMax(), 3);
    assert.deepEqual(days.map((day) => [day.day, day.data(1234).memTotal10MB]), before);
    assert.equal(days[1].data(100).jobThreadMax(), 8);
    assert.equal(client.loadFromFile(stats.file('clientA101.kqz')), false);
    assert.deepEqual(days.map((day) => [day.day, day.data(1234).memTotal10MB]), before);
  });

  it('refuses files that are no whole image of a known version, saying why and leaving the image cleared', () => {
    const refused = (reason) => (f) => `Unable to load client stat file '${f}' ${reason}`;
    for (const [name, error] of [
      ['clientA101.kqz', (f) => `Unable to load stat file '${f}' Wrong Version/Magic ID`],
      ['clientNoTag.kqz', refused('Wrong File Header')],
      ['clientShort.kqz', refused('File error: End of file reached!')],
      ['clientOneByteShort.kqz', refused('File error: End of file reached!')],
      ['clientEmptyContent.kqz', refused('File error: End of file reached!')],
      ['clientZeroBytes.kqz', refused('File error: End of file reached!')],
      ['clientLonger.kqz', refused('Decompression error, wrong result size')],
      ['clientWrongCheckValue.kqz', refused('Compression Error, data CRC error')],
      ['clientWrongLength.kqz', refused('Compression Error, data CRC error')],
      ['clientCutTrailer.kqz', refused('Compression Error, buffer')],
    ]) {
      const client = loaded();
      assert.equal(client.loadFromFile(stats.file(name)), false, name);
      assert.equal(client.getError(), error(stats.file(name)));
      assert.equal(client.StructureID, 0xA103);
      assertCleared(client);
    }
  });

  it('keeps its image when the name is empty or the file missing', () => {
    const client = loaded();
    assert.equal(client.loadFromFile(''), false);
    assert.equal(client.getError(), 'Filepath to client stat file is empty!');
    const missing = stats.file('missing.kqz');
    assert.equal(client.loadFromFile(missing, false), false);
    assert.equal(client.getError(), `File '${missing}' doesn't exist!`);
    assert.equal(client.StructureID, 0xA102);
    assert.equal(client.days(DAY).daySet, true);
  });

  it('refuses arguments of the wrong type with its texts', () => {
    const client = loaded();
    const day = client.days(1);
    assertRefusals([
      [client, 'days', ['0'], 'days expects Int32 (idx)'],
      [client, 'loadFromFile', [1], 'loadFromFile expects String (filename, [failifnofile])'],
      [day, 'data', [1.5], 'data expects Int32 (idx)'],
      [day, 'dataHourly', [], 'dataHourly expects Int32 (idx)'],
      [day.data(0), 'jobThread', [true], 'jobThread expects Int32 (idx)'],
      [day.dataHourly(0), 'jobThread', [-0], 'jobThread expects Int32 (idx)'],
    ]);
    assert.equal(client.StructureID, 0xA102);
  });
});
