'use strict';
// Walking a job list of 30,000 full job records through JobList.getJobSend (JobSend views,
// 105 own accessors each) and reading ten numbers of every job, against what the cost model
// allows at best, in the same run:
//   making the views: plain JavaScript objects given the same 105 own enumerable accessors
//     (shared getter and setter functions, one descriptor object, Object.defineProperties);
//   reading: a native getter that finds the JobSend record of its receiver, as every
//     property does, and returns a fixed number (the probe module's frame floor);
//   the whole walk (queue position, job ID, view, ten numbers) against plain objects made
//     and read the same way, for scale.
// The memory the list holds (and the process's peak) is printed beside the times.
//
//   node bench/nodejs/jobSend.bench.js [build folder, default build/release]
// The farm is the test peer in a child process; the list is fetched in batches before
// anything is timed.

const path = require('node:path');
const { startPeer } = require('../../tests/peer/peerProcess.js');
const { alternate, printBench } = require('./benchTiming.js');

const binaryDir = path.resolve(process.argv[2] || path.join(__dirname, '..', '..', 'build', 'release'));
const kq = require(path.join(binaryDir, 'nodejsProbe', 'nodeJsKQProbe.node'));

const JOB_COUNT = 30000;
const BATCH = 3000;
const RUNS = 9;
const NUMBERS = ['priority', 'seqStart', 'seqEnd', 'seqStep', 'imageWidth', 'infoTotalSend', 'framesDone',
  'framesTotal', 'status', 'renderTime_Ghz_h'];

const jobIdText = (i) => String(0x0001000000000000n + BigInt(i) * 977n);
const megabytes = (bytes) => `${(bytes / 1e6).toFixed(0)} MB`;

// The list fetched with full records, a batch of new jobs at a time (each answer brings
// the jobs changed since the one before).
async function fullList(peer, tcp) {
  for (let first = 0; first < JOB_COUNT; first += BATCH) {
    const jobs = [];
    for (let i = first; i < Math.min(first + BATCH, JOB_COUNT); i++) {
      jobs.push({ id: jobIdText(i), user: `artist${i % 40}`, project: 'forest', sceneName: `P:\\forest\\shot${i}.mb`,
        camera: 'renderCam', imageWidth: 1920, seqStart: 1, seqEnd: 100 + (i % 50), seqStep: 1, priority: 50 + (i % 20),
        infoTotalSend: i % 300 });
    }
    await peer.control({ cmd: 'addJobs', jobs });
    if (!tcp.jobGetInfoSend()) throw new Error(tcp.errorMessage());
  }
  if (tcp.jobs.getMaxJobs() !== JOB_COUNT) throw new Error(`the list holds ${tcp.jobs.getMaxJobs()} jobs`);
}

// Plain objects with the same own accessors, reading a plain record the way the views read theirs.
function plainMaker(names, record) {
  const descriptors = Object.fromEntries(names.map((name) => [name, {
    get() { return record[name]; },
    set(value) { record[name] = value; },
    enumerable: true,
    configurable: true,
  }]));
  return () => Object.defineProperties({}, descriptors);
}

// One loop per expression, so that every read site sees one kind of object.
const sumOf = (expression) => new Function('objects', // eslint-disable-line no-new-func
  `let sum = 0; for (const o of objects) sum += ${expression}; return sum;`);
const tenNumbers = sumOf(NUMBERS.map((name) => `o.${name}`).join(' + '));
const tenFloors = sumOf(NUMBERS.map(() => 'o.frameFloor').join(' + '));

async function main() {
  const peer = await startPeer();
  try {
    const tcp = kq.createTCP('Bench');
    tcp.setServer('127.0.0.1', peer.port);
    const rssBefore = process.memoryUsage().rss;
    await fullList(peer, tcp);
    const { jobs } = tcp;
    console.log(`Node.js ${process.version}; ${JOB_COUNT.toLocaleString('en')} jobs held as full records; `
      + `memory of the list ${megabytes(process.memoryUsage().rss - rssBefore)} `
      + `(the estimate getMemUsage gives: ${megabytes(tcp.getMemUsage())}), `
      + `peak of the process ${megabytes(process.resourceUsage().maxRSS * 1024)}`);

    const ids = Array.from({ length: JOB_COUNT }, (_, i) => jobs.getJobMinInfo_queue(i).ID);
    const names = Object.keys(jobs.getJobSend(ids[0]));
    const makePlain = plainMaker(names, jobs.getJobSend(ids[0]));
    const what = `${JOB_COUNT.toLocaleString('en')} jobs`;
    let made = [];
    printBench(`make the JobSend views of ${what} (${names.length} accessors, goal <= 1.2)`,
      await alternate(RUNS, () => { made = ids.map((id) => jobs.getJobSend(id)); }, () => { made = ids.map(makePlain); }),
      `plain JS, ${names.length} own accessors`);

    const floors = kq._probe.floorGetters();
    const views = ids.map((id) => {
      const view = jobs.getJobSend(id);
      Object.defineProperty(view, 'frameFloor', { get: floors.checkedJobSend, enumerable: true });
      return view;
    });
    printBench(`read ten numbers of ${what} (goal <= 1.5)`,
      await alternate(RUNS, () => tenNumbers(views), () => tenFloors(views)), 'native getter finding the record, ten times');
    // The floor never touches the record: the same reads from views of one record show what
    // the getters cost apart from fetching 30,000 records' memory.
    const missing = kq.kqUint64(1);
    const ofOneRecord = ids.map(() => {
      const view = jobs.getJobSend(missing);
      Object.defineProperty(view, 'frameFloor', { get: floors.checkedJobSend, enumerable: true });
      return view;
    });
    printBench(`read ten numbers of ${JOB_COUNT.toLocaleString('en')} views of one record`,
      await alternate(RUNS, () => tenNumbers(ofOneRecord), () => tenFloors(ofOneRecord)),
      'native getter finding the record, ten times');

    const walk = () => {
      let sum = 0;
      for (let i = 0; i < JOB_COUNT; i++) sum += tenNumbers([jobs.getJobSend(jobs.getJobMinInfo_queue(i).ID)]);
      return sum;
    };
    const plainWalk = () => {
      let sum = 0;
      for (let i = 0; i < JOB_COUNT; i++) sum += tenNumbers([makePlain()]);
      return sum;
    };
    printBench(`walk ${what}: position, ID, JobSend, ten numbers`, await alternate(RUNS, walk, plainWalk),
      `plain JS objects with ${names.length} accessors, made and read`);
    if (made.length !== JOB_COUNT) throw new Error('nothing was made');
  } finally {
    await peer.stop();
  }
}

main().catch((error) => {
  console.error(error);
  process.exit(1);
});
