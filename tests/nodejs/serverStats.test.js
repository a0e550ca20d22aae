'use strict';
// StatsSaveDataLS, StatsSaveData and StatsType over server_stats.db files written by the
// statistics generator and variants made here: every entry field of the three lists,
// clamped indexes, older entries repaired, refused files, snapshots, the fixed texts.

const { describe, it, before } = require('node:test');
const assert = require('node:assert/strict');
const kq = require('./addon.js');
const { makeStatsFolder, editServerStats, LAYOUT } = require('./statsFiles.js');
const { CLASSES, assertRefusals } = require('./dataFileClasses.js');

const ENTRY_FIELDS = CLASSES.StatsType.properties;
const SELECT = { days: 'day', months: 'month', years: 'year' };

let stats;
before(() => {
  stats = makeStatsFolder('server');
  // Counters with their top bit set, in the last day entry.
  editServerStats(stats.file('server_stats.db'), stats.file('server_stats_signed.db'), (block) => {
    const entry = LAYOUT.serverEntry('days', 959);
    block.writeUInt32LE(0x80000001, entry + 52);
    block.writeUInt32LE(0xFFFFFFFF, entry + 84);
    block.writeUInt16LE(0xFFFF, entry + 24);
  });
});

const newLoader = () => kq.datafiles()._kqsStatsSaveDataLS();
function loaded(name = 'server_stats.db') {
  const server = newLoader();
  assert.equal(server.loadFromFile(stats.file(name)), true);
  return server;
}

const entryAsRead = (entry) => Object.fromEntries(ENTRY_FIELDS.map((name) => [name, entry[name]]));
const entryAsWritten = (values) => Object.fromEntries(ENTRY_FIELDS.map((name) => [name,
  name === 'slot_used' ? values[name] !== 0 : values[name]]));
const zeroEntry = Object.fromEntries(ENTRY_FIELDS.map((name) => [name, name === 'slot_used' ? false : 0]));

describe('StatsSaveDataLS', () => {
  it('starts zeroed', () => {
    const server = newLoader();
    for (const select of Object.values(SELECT)) assert.deepEqual(entryAsRead(server[select](0)), zeroEntry);
  });

  it('reads every field of the day, month and year entries', () => {
    const server = loaded();
    for (const { list, index, values } of stats.expected('server_stats.db').entries) {
      assert.deepEqual(entryAsRead(server[SELECT[list]](index)), entryAsWritten(values), `${list} ${index}`);
    }
  });

  it('clamps indexes to the 960 entries of each list', () => {
    const server = loaded();
    for (const select of Object.values(SELECT)) {
      assert.equal(server[`${select}Max`](), 960);
      const total = (index) => server[select](index).jobs_total;
      assert.equal(total(-3), total(0));
      assert.equal(total(-(2 ** 31)), total(0));
      assert.equal(total(5000), total(959));
      assert.notEqual(total(0), total(959));
    }
  });

  it('reads the 32-bit counters as signed', () => {
    const entry = loaded('server_stats_signed.db').day(959);
    assert.deepEqual([entry.jobs_total, entry.frames_to_do, entry.clients_free], [-2147483647, -1, 65535]);
  });

  it('repairs entries of older servers', () => {
    const server = loaded('server_stats_old.db');
    assert.equal(server.day(3).jobBufferMemUsageJobs, -2147483648, 'days were never shifted');
    assert.equal(server.month(3).jobBufferMemUsageJobs, 2);
    assert.equal(server.year(3).jobBufferMemUsageJobs, 2);
    assert.equal(server.month(4).jobBufferMemUsageJobs, 3072);
  });

  it('refuses a wrong checksum (zeroed), a wrong size and an empty name (kept), with its one error text', () => {
    const server = loaded();
    assert.equal(server.loadFromFile(stats.file('server_stats_short.db')), false);
    assert.equal(server.loadFromFile(''), false);
    assert.equal(server.loadFromFile(stats.file('none.db')), false);
    assert.notEqual(server.day(0).jobs_total, 0, 'the block stays');
    assert.equal(server.getError(), 'Unable to retrieve error message');
    assert.equal(server.loadFromFile(stats.file('server_stats_badcrc.db')), false);
    assert.deepEqual(entryAsRead(server.day(0)), zeroEntry);
    assert.equal(server.getError(), 'Unable to retrieve error message');
  });

  it('hands out snapshots: an entry taken before a second load keeps the first file\'s values', () => {
    const server = loaded();
    const before = server.day(959);
    const values = entryAsRead(before);
    assert.equal(server.loadFromFile(stats.file('server_stats_signed.db')), true);
    assert.deepEqual(entryAsRead(before), values);
    assert.equal(server.day(959).jobs_total, -2147483647);
  });

  it('tells the current time in local seconds', () => {
    const offset = (new Date().getTimezoneOffset() * -60) || 0;
    // The C library's clock may lag a tick behind this one.
    const before = Math.floor(Date.now() / 1000) - 1 + offset;
    const told = newLoader().currentLocalTime();
    const after = Math.floor(Date.now() / 1000) + offset;
    assert.ok(Number.isInteger(told) && told >= before && told <= after, `${told} against ${before}..${after}`);
  });

  it('refuses arguments of the wrong type with its texts', () => {
    const server = loaded();
    assertRefusals([
      [server, 'loadFromFile', [7], 'loadFromFile expects String (filename)'],
      [server, 'loadFromFile', [], 'loadFromFile expects String (filename)'],
      [server, 'day', ['1'], 'day expects Int32 (idx)'],
      [server, 'month', [NaN], 'month expects Int32 (idx)'],
      [server, 'year', [{}], 'year expects Int32 (idx)'],
    ]);
  });
});

describe('StatsSaveData', () => {
  it('is a zeroed block without a loader, with the same entry methods', () => {
    const block = kq.datafiles()._kqsStatsSaveData();
    assert.deepEqual([block.lastSaveDay, block.lastSaveMonth, block.lastSaveYear], [0, 0, 0]);
    assert.equal(block.month(12).cpuMachine, 0);
    for (const select of Object.values(SELECT)) {
      assert.equal(block[`${select}Max`](), 960);
      assert.deepEqual(entryAsRead(block[select](-1)), zeroEntry);
    }
    assertRefusals([[block, 'day', [0.5], 'day expects Int32 (idx)'], [block, 'year', [], 'year expects Int32 (idx)']]);
  });
});
