'use strict';
// The statistics files of the script tests: written by tests/storage/make_stats.py (Python's
// struct, gzip and zlib) into a temporary folder, each beside a .json of the values packed
// into it, and variants made here from those files with Buffer at the offsets of the farm's
// layouts, for the values the generator leaves out (sign bits, load bytes, free slots).

const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const zlib = require('node:zlib');
const { execFileSync } = require('node:child_process');
const { crc32 } = require('../peer/crc32.js');

const sourceDir = process.env.KQ_SOURCE_DIR || path.join(__dirname, '..', '..');

// A new temporary folder holding the files of the kinds asked for (frame, rendertime,
// daily, server, client); removed when the process ends.
function makeStatsFolder(...kinds) {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'kq-script-stats-'));
  process.on('exit', () => fs.rmSync(folder, { recursive: true, force: true }));
  execFileSync('/usr/bin/python3', [path.join(sourceDir, 'tests', 'storage', 'make_stats.py'), folder, ...kinds]);
  return {
    folder,
    file: (name) => path.join(folder, name),
    expected: (name) => JSON.parse(fs.readFileSync(path.join(folder, `${name}.json`), 'utf8')),
  };
}

// A copy of a gzip-compressed file with its plain bytes changed by `edit(bytes)`.
function editGzipped(from, to, edit) {
  const bytes = zlib.gunzipSync(fs.readFileSync(from));
  edit(bytes);
  fs.writeFileSync(to, zlib.gzipSync(bytes, { level: 1 }));
}

// A copy of server_stats.db with its block changed by `edit(block)` and the CRC made anew.
function editServerStats(from, to, edit) {
  const file = fs.readFileSync(from);
  const block = file.subarray(4);
  edit(block);
  file.writeUInt32LE(crc32(block), 0);
  fs.writeFileSync(to, file);
}

// Offsets in the plain bytes of the files, as the farm's notes give them.
const CLIENT_IMAGE = 4;  // after the container's "kqZP" tag: the image, structure ID first
const clientDayAt = (day) => CLIENT_IMAGE + 4 + 220040 * day;
const DAILY_RECORDS = 4 + 32;  // after the tag and the 32-byte buffer header
const LAYOUT = {
  clientStructureID: CLIENT_IMAGE,
  clientSample: (day, sample) => clientDayAt(day) + 8 + 76 * sample,
  clientSampleThread: (day, sample, slot) => clientDayAt(day) + 8 + 76 * sample + 12 + 8 * slot,
  clientHourThread: (day, hour, slot) => clientDayAt(day) + 218888 + 48 * hour + 6 * slot,
  dailySample: (record, sample) => DAILY_RECORDS + 7408 * record + 112 + 76 * sample,
  serverEntry: (list, index) => ({ days: 0, months: 96000, years: 192000 })[list] + 100 * index,
};

// The engine's view of a load byte: the byte divided by 2.55, both in single precision.
const percentOf = (byte) => Math.fround(Math.fround(byte) / Math.fround(2.55));

module.exports = { makeStatsFolder, editGzipped, editServerStats, LAYOUT, percentOf };
