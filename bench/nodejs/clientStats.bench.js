'use strict';
// All samples of a loaded client statistics file walked from a script, against plain
// JavaScript objects that do the same work on the same data, in the same run. The file is
// loaded (ours) and inflated (the reference) once, before any timing: only the walks are
// timed.
//   ours: days(d).data(s) for the 180 x 2,880 samples of a ClientStatsData, reading
//     userLoggedIn, cpuTotal and memTotal10MB of each sample object (three own accessors,
//     as the add-on gives every sample);
//   reference: the same walk over the inflated file image: days(d) gives a plain day
//     object, data(s) a new plain object given the same three own accessors (one shared
//     getter function and one cached descriptor each, Object.defineProperty), each getter
//     reading its field from the image and converting it as the add-on does;
//   for scale: the same values read from an array of plain data objects filled from the
//     image beforehand, which makes no object and calls no getter during the walk.
// All three give the same sum. The file is written here with Buffer (every sample of every
// day filled, as a client running for half a year leaves it), compressed by Node's zlib.
//
//   node bench/nodejs/clientStats.bench.js [build folder, default build/release]

const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const zlib = require('node:zlib');
const { alternate, printBench } = require('./benchTiming.js');

const binaryDir = path.resolve(process.argv[2] || path.join(__dirname, '..', '..', 'build', 'release'));
const kq = require(path.join(binaryDir, 'nodejs', 'nodeJsKQ.node'));

const RUNS = 9;
const DAYS = 180;
const SAMPLES = 2880;
const DAY_BYTES = 220040;
const SAMPLE_BYTES = 76;
const IMAGE_BYTES = 39607712;
const TAG = 4;  // "kqZP" before the image
const dayAt = (day) => 4 + DAY_BYTES * day;  // in the image
const sampleAt = (day, sample) => dayAt(day) + 8 + SAMPLE_BYTES * sample;

// Every day set, every sample holding plausible values that vary from sample to sample.
function writeFile(file) {
  const bytes = Buffer.alloc(TAG + IMAGE_BYTES);
  bytes.write('kqZP', 0, 'latin1');
  bytes.writeUInt32LE(0xA103, TAG);
  let seed = 12345;
  const next = () => { seed = (seed * 1103515245 + 12345) >>> 0; return seed >>> 16; };
  for (let day = 0; day < DAYS; day++) {
    bytes[TAG + dayAt(day)] = 1;
    bytes.writeInt32LE(20000 + day, TAG + dayAt(day) + 4);
    for (let sample = 0; sample < SAMPLES; sample++) {
      const at = TAG + sampleAt(day, sample);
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

// The walk both sides make: the same calls on the same kind of objects.
function walk(stats) {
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

// The reference's objects over the inflated image: a sample is a plain object with three
// own accessors that read its fields where the image holds them.
function plainStats(image) {
  const IMAGE = Symbol('image');
  const AT = Symbol('at');
  const accessor = (get) => ({ get, enumerable: true, configurable: true });
  const userLoggedIn = accessor(function userLoggedIn() { return this[IMAGE][this[AT]] !== 0; });
  const cpuTotal = accessor(function cpuTotal() { return percent(this[IMAGE][this[AT] + 1]); });
  const memTotal10MB = accessor(function memTotal10MB() { return this[IMAGE].readInt16LE(this[AT] + 8); });
  const define = Object.defineProperty;
  const sampleOf = (at) => {
    const sample = { [IMAGE]: image, [AT]: at };
    define(sample, 'userLoggedIn', userLoggedIn);
    define(sample, 'cpuTotal', cpuTotal);
    define(sample, 'memTotal10MB', memTotal10MB);
    return sample;
  };
  const dayOf = (d) => ({ data: (s) => sampleOf(sampleAt(d, s)) });
  return { days: dayOf };
}

// For scale: every sample's values in a plain data object, made before the walk.
function plainData(image) {
  const days = [];
  for (let d = 0; d < DAYS; d++) {
    const samples = [];
    for (let s = 0; s < SAMPLES; s++) {
      const at = sampleAt(d, s);
      samples.push({ userLoggedIn: image[at] !== 0, cpuTotal: percent(image[at + 1]),
        memTotal10MB: image.readInt16LE(at + 8) });
    }
    days.push({ data: (s) => samples[s] });
  }
  return { days: (d) => days[d] };
}

async function main() {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'kq-bench-clientstats-'));
  try {
    const file = path.join(folder, 'render01.kqz');
    writeFile(file);
    const stats = kq.datafiles()._kqClientStats_data();
    if (!stats.loadFromFile(file)) throw new Error(stats.getError());
    const image = zlib.gunzipSync(fs.readFileSync(file)).subarray(TAG);
    const accessors = plainStats(image);
    const data = plainData(image);

    const sums = [walk(stats), walk(accessors), walk(data)];
    if (new Set(sums).size !== 1) throw new Error(`the walks differ: ${sums.join(', ')}`);

    const work = 'client statistics: walk 518,400 samples of a loaded file';
    printBench(`${work} (goal <= 2)`, await alternate(RUNS, () => walk(stats), () => walk(accessors)),
      'plain objects with the same 3 own accessors');
    printBench(`${work} (for scale)`, await alternate(RUNS, () => walk(stats), () => walk(data)),
      'plain data objects');
  } finally {
    fs.rmSync(folder, { recursive: true, force: true });
  }
}

main().catch((error) => {
  console.error(error);
  process.exit(1);
});
