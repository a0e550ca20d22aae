'use strict';
// The record classes against what their cost model allows at best, in the same run:
//   node bench/nodejs/recordClasses.bench.js [build folder, default build/release]
//
// Making objects: every object of a record class gets all its accessors as own properties.
// The reference is a plain JavaScript object given the same number of own enumerable
// accessors (shared getter and setter functions, one cached descriptor object,
// Object.defineProperties).
// Reading: a property read crosses into native code, finds the receiver's record (type tag
// and wrapper) and converts one field. The floors are native getters that return a fixed
// number: `bare` does nothing else; `frame` first finds the receiver's record as every
// property does. Plain data objects with the same values are shown for scale.
//
// Runs of ours and of the reference alternate; each line gives the medians (and the fastest
// and slowest run) of both and their ratio. The farm is the test peer in a child process;
// only the script work is timed, not the requests.

const path = require('node:path');
const { startPeer } = require('../../tests/peer/peerProcess.js');
const { alternate, printBench } = require('./benchTiming.js');

const binaryDir = path.resolve(process.argv[2] || path.join(__dirname, '..', '..', 'build', 'release'));
const kq = require(path.join(binaryDir, 'nodejsProbe', 'nodeJsKQProbe.node'));
const probe = kq._probe;

const RUNS = 15;
const OBJECTS = 10000;
const READ_OBJECTS = 1000;
const READ_PASSES = 100;
const LOOP_RECORDS = 30000;

// Alternates runs of both; prints one result line.
async function compare(what, ours, reference, referenceName, goal) {
  printBench(goal ? `${what} (goal <= ${goal})` : what, await alternate(RUNS, ours, reference), referenceName);
}

// A maker of plain objects with `count` own enumerable accessors.
function plainWithAccessors(count) {
  const get = function get() { return 0; };
  const set = function set() {};
  const descriptors = {};
  for (let i = 0; i < count; i++) descriptors[`p${i}`] = { get, set, enumerable: true, configurable: true };
  return () => Object.defineProperties({}, descriptors);
}

// A synchronous loop, as a report script is: `count` fresh objects from `make`, each read
// once (`property`) and dropped. Memory that waited for the event loop to turn would pile
// up here.
const loopOfFresh = (count, make, property) => () => {
  let fold = 0;
  for (let i = 0; i < count; i++) fold += make()[property] === undefined ? 1 : 0;
  sink += fold;
};

// `count` objects from `make`, held until the run ends, as a script holding a list's views.
const making = (count, make) => () => {
  const made = new Array(count);
  for (let i = 0; i < count; i++) made[i] = make();
  return made;
};

let sink = 0;
const reading = (objects, property) => () => {
  let fold = 0;
  for (let pass = 0; pass < READ_PASSES; pass++) {
    for (let i = 0; i < objects.length; i++) {
      const value = objects[i][property];
      fold += typeof value === 'string' ? value.length : value;
    }
  }
  sink += fold;
};

async function main() {
  const peer = await startPeer();
  try {
    const reply = await peer.send({ cmd: 'addJob', job: { id: '4294967301', camera: 'cam_main', imageWidth: 1920,
      sceneName: 'P:\\project\\shot010.mb' } });
    if (!reply.ok) throw new Error(reply.error);
    const tcp = kq.createTCP('Bench');
    tcp.setServer('127.0.0.1', peer.port);
    if (!tcp.jobGetInfoBasic()) throw new Error(tcp.errorMessage());
    const id = kq.kqUint64(5, 1);
    const jobs = tcp.jobs;
    const kqJob = kq.createKQJob();
    const basicsCount = Object.keys(jobs.getJobBasic(id)).length;
    const userSettingsCount = Object.keys(kq.createUserSettings()).length;

    console.log(`Node.js ${process.version}; ${RUNS} runs each, alternated`);
    await compare(`making ${OBJECTS} JobBasics views of a job list (${basicsCount} accessors)`,
      making(OBJECTS, () => jobs.getJobBasic(id)),
      making(OBJECTS, plainWithAccessors(basicsCount)), `plain objects with ${basicsCount} accessors`, 1.2);
    await compare(`making ${OBJECTS} JobBasics with new records (getClass_JobBasics)`,
      making(OBJECTS, () => kqJob.getClass_JobBasics()),
      making(OBJECTS, plainWithAccessors(basicsCount)), `plain objects with ${basicsCount} accessors`);
    // Each reads its first property.
    await compare(`a synchronous loop of ${LOOP_RECORDS} fresh JobBasics records, each read once and dropped`,
      loopOfFresh(LOOP_RECORDS, () => kqJob.getClass_JobBasics(), Object.keys(kqJob.getClass_JobBasics())[0]),
      loopOfFresh(LOOP_RECORDS, plainWithAccessors(basicsCount), 'p0'), `plain objects with ${basicsCount} accessors`);
    await compare(`making ${OBJECTS} UserSettings (${userSettingsCount} accessors)`,
      making(OBJECTS, () => kq.createUserSettings()),
      making(OBJECTS, plainWithAccessors(userSettingsCount)), `plain objects with ${userSettingsCount} accessors`);

    const floors = probe.floorGetters();
    const views = Array.from({ length: READ_OBJECTS }, () => {
      const view = jobs.getJobBasic(id);
      Object.defineProperty(view, 'bareFloor', { get: floors.bare, enumerable: true });
      Object.defineProperty(view, 'frameFloor', { get: floors.checked, enumerable: true });
      return view;
    });
    const plain = views.map((view) => ({ imageWidth: view.imageWidth, camera: view.camera, seqStart: view.seqStart }));
    const reads = READ_OBJECTS * READ_PASSES;
    for (const [property, goal] of [['imageWidth', 1.5], ['seqStart', 1.5], ['camera', 3]]) {
      await compare(`${reads} reads of ${property}`, reading(views, property), reading(views, 'frameFloor'),
        'the frame floor', goal);
      await compare(`${reads} reads of ${property}`, reading(views, property), reading(views, 'bareFloor'), 'the bare floor');
      await compare(`${reads} reads of ${property}`, reading(views, property), reading(plain, property),
        'plain data objects');
    }
    if (Number.isNaN(sink)) console.log('');
  } finally {
    await peer.stop();
  }
}

main().catch((error) => {
  console.error(error);
  process.exit(1);
});
