'use strict';
// DailyStatsData, SingleStatDay and SingleStat over daily files written by the statistics
// generator (current and older layouts) and variants made here: every sample field, the
// three lists, clamped indexes, the name setter, snapshots, and the loader's refusals.

const { describe, it, before } = require('node:test');
const assert = require('node:assert/strict');
const kq = require('./addon.js');
const { makeStatsFolder, editGzipped, LAYOUT } = require('./statsFiles.js');
const { CLASSES, assertRefusals } = require('./dataFileClasses.js');
const { wideAsRead } = require('./recordFields.js');

const SAMPLE_FIELDS = CLASSES.SingleStat.properties;
const CHECKED_SAMPLES = ['0', '41', '95'];

let stats;
before(() => {
  stats = makeStatsFolder('daily');
  // A sample whose 32-bit counters have their top bit set, and a name filled to the brim.
  editGzipped(stats.file('140315.kqz'), stats.file('140319.kqz'), (bytes) => {
    const sample = LAYOUT.dailySample(0, 3);
    for (const [field, value] of [[12, 0x80000005], [16, 0xFFFFFFFF], [20, 0x7FFFFFFF], [36, 0x80000000],
      [40, 0xFFFFFFFE]]) bytes.writeUInt32LE(value, sample + field);
    bytes.writeUInt16LE(0xFFFF, sample);
  });
});

function loaded(name) {
  const daily = kq.datafiles()._dailyStats_data();
  assert.equal(daily.loadFromFile(stats.file(name)), true, daily.getError());
  return daily;
}

const sampleAsRead = (sample) => Object.fromEntries(SAMPLE_FIELDS.map((name) => [name, sample[name]]));
const lists = (daily) => [0, 1, 2].map((id) => daily.singleStats(id));

describe('DailyStatsData', () => {
  for (const name of ['140315.kqz', '140316.kqz', '140317.kqz', '140318.kqz']) {
    it(`reads every record of ${name} into the list of its type`, () => {
      const expected = stats.expected(name);
      lists(loaded(name)).forEach((list, id) => {
        assert.equal(list.length, expected[id].length, `list ${id}`);
        list.forEach((day, i) => {
          const record = expected[id][i];
          assert.equal(day.name, wideAsRead(record.name));
          assert.equal(day.type, id);
          for (const index of CHECKED_SAMPLES) {
            assert.deepEqual(sampleAsRead(day.stats(Number(index))), record.samples[index], `sample ${index}`);
          }
          assert.deepEqual(sampleAsRead(day.stats(40)), Object.fromEntries(SAMPLE_FIELDS.map((f) => [f, 0])));
        });
      });
    });
  }

  it('clamps list ids and sample indexes; an empty list is an empty array', () => {
    const daily = loaded('140315.kqz');
    assert.equal(daily.singleStatsCount(), 3);
    assert.deepEqual(daily.singleStats(-1).map((d) => d.name), ['alice', 'bob']);
    assert.deepEqual(daily.singleStats(7).map((d) => d.name), ['maya']);
    const older = loaded('140317.kqz');
    assert.deepEqual(older.singleStats(0), []);
    assert.deepEqual(older.singleStats(2), []);

    const day = daily.singleStats(0)[0];
    assert.equal(day.statsCount(), 96);
    const expected = stats.expected('140315.kqz')[0][0].samples;
    for (const [index, sample] of [[-2, '0'], [0, '0'], [41, '41'], [95, '95'], [500, '95'], [2 ** 31 - 1, '95']]) {
      assert.deepEqual(sampleAsRead(day.stats(index)), expected[sample], `stats(${index})`);
    }
  });

  it('reads the 32-bit counters as signed and the 16-bit ones as unsigned', () => {
    const sample = loaded('140319.kqz').singleStats(0)[0].stats(3);
    assert.deepEqual([sample.avMemUsageMB, sample.maxMemUsageMB, sample.avFrameTime, sample.framesRendered,
      sample.framesLeft, sample.jobsWaiting], [-2147483643, -1, 2147483647, -2147483648, -2, 65535]);
  });

  it('takes a missing file as a failure unless told otherwise', () => {
    const daily = loaded('140315.kqz');
    const missing = stats.file('991231.kqz');
    assert.equal(daily.loadFromFile(missing), false);
    assert.equal(daily.getError(), `File '${missing}' not found`);
    assert.deepEqual(lists(daily), [[], [], []]);
    assert.equal(daily.loadFromFile(missing, true), false);
    assert.equal(loaded('140315.kqz').loadFromFile(missing, false, 'more'), true);
    assert.equal(daily.loadFromFile(missing, false), true);
    assert.equal(daily.getError(), '');
  });

  it('refuses files of another kind or size with the loader\'s texts, leaving the lists empty', () => {
    for (const [name, reason] of [
      ['dailyBadSize.kqz', 'data size 7409 is not a multiple of the record size 7408'],
      ['dailyType0.kqz', 'Wrong/Old Header'],
      ['dailyOld.kqz', 'Old version'],
      ['dailyForeign.kqz', 'Wrong Magic ID/Version'],
    ]) {
      const daily = loaded('140315.kqz');
      const file = stats.file(name);
      assert.equal(daily.loadFromFile(file), false, name);
      assert.equal(daily.getError(), `Unable to load stat file '${file}': ${reason}`);
      assert.deepEqual(lists(daily), [[], [], []]);
    }
    const daily = kq.datafiles()._dailyStats_data();
    assert.equal(daily.loadFromFile(stats.file('dailyNoTag.kqz')), false);
    assert.match(daily.getError(), /^Unable to load stat file '.*dailyNoTag\.kqz': ./);
  });

  it('hands out snapshots: names written, samples cleared and later loads stay where they happened', () => {
    const daily = loaded('140315.kqz');
    const [alice, sameAlice] = [daily.singleStats(0)[0], daily.singleStats(0)[0]];
    alice.name = 'x'.repeat(60);
    assert.equal(alice.name, 'x'.repeat(50));
    alice.name = 'Jürgen';
    assert.equal(alice.name, 'Jürgen');
    assert.equal(sameAlice.name, 'alice');
    assert.equal(daily.singleStats(0)[0].name, 'alice');

    const [sample, sameSample] = [alice.stats(41), alice.stats(41)];
    sample.clear();
    assert.deepEqual(sampleAsRead(sample), Object.fromEntries(SAMPLE_FIELDS.map((f) => [f, 0])));
    assert.equal(sameSample.jobsWaiting, stats.expected('140315.kqz')[0][0].samples['41'].jobsWaiting);
    assert.notEqual(alice.stats(41).jobsWaiting, 0);

    assert.equal(daily.loadFromFile(stats.file('140316.kqz')), true);
    assert.equal(sameAlice.name, 'alice');
    assert.equal(daily.singleStats(0)[0].name, 'd'.repeat(50));
  });

  it('refuses arguments and names of the wrong type with its texts', () => {
    const daily = loaded('140315.kqz');
    const day = daily.singleStats(0)[0];
    const both = 'loadFromFile expects String, Boolean (filename, [failifnofile])';
    assertRefusals([
      [daily, 'singleStats', ['0'], 'singleStats expects Int32 (id)'],
      [daily, 'loadFromFile', [5], 'loadFromFile expects String (filename, [failifnofile])'],
      [daily, 'loadFromFile', [], both],
      [daily, 'loadFromFile', [stats.file('140316.kqz'), 1], both],
      [daily, 'loadFromFile', [stats.file('140316.kqz'), undefined], both],
      [daily, 'loadFromFile', [5, true], both],
      [day, 'stats', [0.5], 'stats expects Int32 (idx)'],
    ]);
    assert.equal(daily.singleStats(1)[0].name, wideAsRead('Projekt \u00c4'), 'the lists stay');
    const refusal = 'name expects String (Name of the user, project or render app)';
    for (const value of [5, null, ['a'], new String('a')]) {
      assert.throws(() => { day.name = value; }, (e) => e.constructor === Error && e.message === refusal);
    }
    assert.equal(day.name, 'alice');
    assert.equal(Reflect.set(day, 'type', 2), false);
    assert.equal(day.type, 0, 'the type takes no value');
  });
});
