'use strict';
// Run by workers.test.js as `node workerScenario.js <case>`: the add-on inside worker
// threads that are terminated, or that exit, while they are inside an add-on call. The main
// thread carries on with the add-on afterwards and prints one JSON line with what it saw;
// the test judges it, and the exit code. The same file is the workers' script.

const { Worker, isMainThread, parentPort, workerData } = require('node:worker_threads');
const { setTimeout: sleep } = require('node:timers/promises');
const kq = require('./addon.js');

// ---- In a worker

// Work that stays inside the add-on most of the time: factories, constructors, methods and
// accessors of several classes.
const LOOPS = {
  uint64: () => kq.kqUint64(1, 2),
  settingsOnly: (job) => job.getClass_SettingsOnly(),
  mixed: (job, stats, tcp) => {
    kq.kqUint64(3, 4).toUint64Str();
    job.getClass_JobBasics().renderApp.name;
    stats.days(7).data(9).jobThread(1).status;
    tcp.clients.count();
    tcp.getMemUsage();
  },
};

// An array whose element 1 is a getter that ends the worker.
function exitingArray(first) {
  const array = [first];
  Object.defineProperty(array, 1, { get() { process.exit(0); }, enumerable: true });
  return array;
}

// Script code that an add-on call runs, which ends the worker there.
const EXITS = {
  kqUint64Argument: () => kq.kqUint64({ valueOf() { process.exit(0); } }, 1),
  jobIdArray: () => kq.createTCP().jobSendCommand(exitingArray(kq.kqUint64(1, 0)), 1, 0),
  clientPositions: () => kq.createTCP().clientSendCommand(exitingArray(0), 1),
};

function runWorker() {
  const { loop, exit, port } = workerData;
  if (exit) {
    EXITS[exit]();
    parentPort.postMessage('the call went on after process.exit');
    return;
  }
  if (port) {
    const tcp = kq.createTCP('Worker');
    tcp.setServer('127.0.0.1', port);
    parentPort.postMessage('requesting');
    tcp.jobGetInfoSend();
    return;
  }
  const job = kq.createKQJob();
  const stats = kq.datafiles()._kqClientStats_data();
  const tcp = kq.createTCP();
  parentPort.postMessage('looping');
  for (;;) LOOPS[loop](job, stats, tcp);
}

// ---- In the main thread

const started = (worker, message) => new Promise((resolve, reject) => {
  worker.once('error', reject);
  worker.on('message', (m) => { if (m === message) resolve(); });
});
const exitCode = (worker) => new Promise((resolve) => worker.once('exit', resolve));

// What the main thread sees of the add-on afterwards.
function mainCarriesOn() {
  const id = kq.kqUint64(5, 6);
  return { id: id.toUint64Str(), stats: kq.datafiles()._kqClientStats_data().daysMax() };
}

// Workers terminated while they loop inside the add-on, after various delays.
async function terminatedWhileLooping() {
  const codes = {};
  for (const loop of Object.keys(LOOPS)) {
    codes[loop] = [];
    for (const delayMs of [0, 1, 5, 20, 50]) {
      const worker = new Worker(__filename, { workerData: { loop } });
      await started(worker, 'looping');
      await sleep(delayMs);
      codes[loop].push(await worker.terminate());
    }
  }
  return { codes, after: mainCarriesOn() };
}

// A worker terminated while it waits for an answer the peer holds; the peer then lets the
// connection go, and the request returns into a worker that is going away.
async function terminatedInRequest() {
  const { startPeer } = require('../peer/peerProcess.js');
  const peer = await startPeer();
  try {
    await peer.queue({ fault: 'noAnswer', params: { holdMs: 30000 } });
    const worker = new Worker(__filename, { workerData: { port: peer.port } });
    await started(worker, 'requesting');
    while ((await peer.status()).queued > 0) await sleep(10);  // the peer holds the request
    const exited = exitCode(worker);
    worker.terminate();
    await sleep(100);
    await peer.reset();  // closes the held connection
    const code = await exited;
    // The main thread's own requests still work.
    const tcp = kq.createTCP('Main');
    tcp.setServer('127.0.0.1', peer.port);
    const fetched = tcp.clientGetList();
    return { code, fetched, after: mainCarriesOn() };
  } finally {
    await peer.stop();
  }
}

// Workers whose script, run by an add-on call, calls process.exit(0).
async function exitDuringCalls() {
  const codes = {};
  for (const exit of Object.keys(EXITS)) {
    const worker = new Worker(__filename, { workerData: { exit } });
    const messages = [];
    worker.on('message', (m) => messages.push(m));
    codes[exit] = { code: await exitCode(worker), messages };
  }
  return { codes, after: mainCarriesOn() };
}

const CASES = { terminatedWhileLooping, terminatedInRequest, exitDuringCalls };

if (isMainThread) {
  CASES[process.argv[2]]().then((seen) => console.log(JSON.stringify(seen)));
} else {
  runWorker();
}
