'use strict';
// Run by dates.test.js under a given TZ: the record times of a settings record as a script
// reads and writes them (timeToEnable). Prints one JSON line; the test judges it.

const { _probe: probe } = require('./probe.js');

const AT = 9872;
const STORED = ['0', '1700000500', '-1', '2147483647', '4294967301'];
const WRITTEN = [1999, -1500, 1688000000999, 0];

function settingsHolding(seconds) {
  const bytes = Buffer.alloc(10012);
  bytes.writeBigInt64LE(BigInt(seconds), AT);
  return probe.make('SettingsOnly', bytes);
}

const settings = probe.make('SettingsOnly');
const stored = (object) => String(probe.bytes(object).readBigInt64LE(AT));
const written = WRITTEN.map((ms) => {
  settings.timeToEnable = new Date(ms);
  return stored(settings);
});
// A Date read and written back unchanged.
const roundTrip = settingsHolding('1700000500');
roundTrip.timeToEnable = roundTrip.timeToEnable;

process.stdout.write(`${JSON.stringify({
  readMs: STORED.map((seconds) => settingsHolding(seconds).timeToEnable.getTime()),
  written,
  roundTrip: stored(roundTrip),
})}\n`);
