'use strict';
// A client statistics file loaded and all its samples walked from a script, against the
// same values read from a plain JavaScript array filled from the same file, in the same run:
//   ours: ClientStatsData.loadFromFile, then days(d).data(s) for the 180 x 2,880 samples,
//     reading userLoggedIn, cpuTotal and memTotal10MB of each;
//   reference: the file inflated by Node's zlib and each sample turned into a plain object
//     holding the same three values (the load byte divided as the add-on divides it), then
//     the same walk over the array.
// Both give the same sum. The file is written here with Buffer (every sample of every day
// filled, as a client running for half a year leaves it), compressed by Node's zlib.
//
//   node bench/nodejs/clientStats.bench.js [build folder, default build/bench]

const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const zlib = require('node:zlib');
const { alternate, printBench } = require('./benchTiming.js');

const binaryDir = path.resolve(process.argv[2] || path.join(__dirname, '..', '..', 'build', 'bench'));
const kq = require(path.join(binaryDir, 'nodejs', 'nodeJsKQ.node'));

const RUNS = 7;
const DAYS = 180;
const SAMPLES = 2880;
const DAY_BYTES = 220040;
const IMAGE_BYTES = 39607712;
const TAG = 4;  // "kqZP" before the image
const sampleAt = (day, sample) => TAG + 4 + DAY_BYTES * day + 8 + 76 * sample;

// Every day set, every sample holding plausible values that vary from sample to sample.
function writeFile(file) {
  const bytes = Buffer.alloc(TAG + IMAGE_BYTES);
  bytes.write('kqZP', 0, 'latin1');
  bytes.writeUInt32LE(0xA103, TAG);
  let seed = 12345;
  const next = () => { seed = (seed * 1103515245 + 12345) >>> 0; return seed >>> 16; };
  for (let day = 0; day < DAYS; day++) {
    bytes[TAG + 4 + DAY_BYTES * day] = 1;
    bytes.writeInt32LE(20000 + day, TAG + 4 + DAY_BYTES * day + 4);
    for (let sample = 0; sample < SAMPLES; sample++) {
      const at = sampleAt(day, sample);
      bytes[at] = next() & 1;
      bytes[at + 1] = next() & 0xFF;
      bytes.writeInt16LE(next() % 6400, at + 8);
      for (let slot = 0; slot < 8; slot++) {
        const thread = at + 12 + 8 * slot;
        bytes.writeInt8(slot < 2 ? 3 : -1, thread);
        bytes[thread + 1] = next() & 0xFF;
        bytes.writeUInt16LE(next() % 3200, thread + 2);
        bytes.writeUInt32LE(next() * 256 + 7, thread + 4);
      }
    }
  }
  fs.writeFileSync(file, zlib.gzipSync(bytes));
}

const percent = (byte) => Math.fround(Math.fround(byte) / Math.fround(2.55));

function ours(file) {
  const stats = kq.datafiles()._kqClientStats_data();
  if (!stats.loadFromFile(file)) throw new Error(stats.getError());
  let sum = 0;
  for (let d = 0; d < DAYS; d++) {
    const day = stats.days(d);
    for (let s = 0; s < SAMPLES; s++) {
      const sample = day.data(s);
      sum += (sample.userLoggedIn ? 1 : 0) + sample.cpuTotal + sample.memTotal10MB;
    }
  }
  return sum;
}

function reference(file) {
  const bytes = zlib.gunzipSync(fs.readFileSync(file));
  const samples = new Array(DAYS * SAMPLES);
  for (let d = 0; d < DAYS; d++) {
    for (let s = 0; s < SAMPLES; s++) {
      const at = sampleAt(d, s);
      samples[d * SAMPLES + s] = { userLoggedIn: bytes[at] !== 0, cpuTotal: percent(bytes[at + 1]),
        memTotal10MB: bytes.readInt16LE(at + 8) };
    }
  }
  let sum = 0;
  for (const sample of samples) sum += (sample.userLoggedIn ? 1 : 0) + sample.cpuTotal + sample.memTotal10MB;
  return sum;
}

function main() {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'kq-bench-clientstats-'));
  try {
    const file = path.join(folder, 'render01.kqz');
    writeFile(file);
    const [a, b] = [ours(file), reference(file)];
    if (a !== b) throw new Error(`the walks differ: ${a} against ${b}`);
    const times = alternate(RUNS, () => ours(file), () => reference(file));
    printBench('client statistics: load and walk 518,400 samples', times, 'plain array from zlib');
  } finally {
    fs.rmSync(folder, { recursive: true, force: true });
  }
}

main();
