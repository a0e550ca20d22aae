'use strict';
// Record times under several time zones, each in a node process of its own
// (datesScenario.js). Dates read from records are the stored seconds plus the local-time
// offset in force when the process first needed it; Dates written are stored as their
// seconds, without offset; time texts are the local calendar time of each moment. The
// record classes' Dates follow the same rule (recordDatesScenario.js). The
// expectations come from the engine's time-zone data (Intl), not from the C library the
// add-on uses.

const { it } = require('node:test');
const assert = require('node:assert/strict');
const { execFileSync } = require('node:child_process');
const path = require('node:path');

function localParts(timeZone, ms) {
  const format = new Intl.DateTimeFormat('en-US', {
    timeZone, hourCycle: 'h23', year: 'numeric', month: '2-digit', day: '2-digit', hour: '2-digit', minute: '2-digit',
    second: '2-digit',
  });
  return Object.fromEntries(format.formatToParts(new Date(ms)).map(({ type, value }) => [type, value]));
}

// The zone's offset from UTC at that moment, in seconds.
function offsetAt(timeZone, ms) {
  const p = localParts(timeZone, ms);
  const wall = Date.UTC(Number(p.year), Number(p.month) - 1, Number(p.day), Number(p.hour), Number(p.minute), Number(p.second));
  return Math.round((wall - Math.floor(ms / 1000) * 1000) / 1000);
}

function shortText(timeZone, seconds) {
  const p = localParts(timeZone, seconds * 1000);
  return `${p.month}.${p.day} ${p.hour}:${p.minute}.${p.second}`;
}

for (const timeZone of ['UTC', 'Asia/Kolkata', 'Asia/Kathmandu', 'Etc/GMT+5', 'America/New_York', 'Pacific/Chatham']) {
  it(`record times in ${timeZone}`, () => {
    const started = Date.now();
    const output = execFileSync(process.execPath, [path.join(__dirname, 'datesScenario.js')],
      { encoding: 'utf8', env: { ...process.env, TZ: timeZone }, stdio: ['ignore', 'pipe', 'inherit'] });
    const { jobListAnswerTime, ...seen } = JSON.parse(output);
    const offset = offsetAt(timeZone, started);
    assert.deepEqual(seen, {
      globalTime: shortText(timeZone, 1700000000),
      lastWOLExecute: shortText(timeZone, 1688000000),
      userAddedMs: (1700000000 + offset) * 1000,
      lastUsedMs: (1688000000 + offset) * 1000,
      sentUserAdded: 1688000000,
      sentLastUsed: -1,
      jobListServerTimeMs: (jobListAnswerTime + offset) * 1000,
    });
  });
}

for (const timeZone of ['UTC', 'Asia/Kathmandu', 'America/New_York', 'Pacific/Chatham']) {
  it(`record class dates in ${timeZone}`, () => {
    const started = Date.now();
    const output = execFileSync(process.execPath, [path.join(__dirname, 'recordDatesScenario.js')],
      { encoding: 'utf8', env: { ...process.env, TZ: timeZone }, stdio: ['ignore', 'pipe', 'inherit'] });
    const offset = offsetAt(timeZone, started);
    assert.deepEqual(JSON.parse(output), {
      readMs: [0, 1700000500, -1, 2147483647, 4294967301].map((seconds) => (seconds + offset) * 1000),
      written: ['1', '-1', '1688000000', '0'],
      roundTrip: String(1700000500 + offset),
    });
  });
}
