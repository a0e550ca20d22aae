'use strict';
// Run by jobListMemory.test.js as `node jobListMemoryScenario.js <case> <jobs>`: a script
// that holds the full records of <jobs> jobs (77,468 bytes each) and meets one of:
// - update: an update of every job, then a list of 3 jobs;
// - cut: an answer with the records of <jobs> more jobs, its stream ending at 90 % of what
//   its header announces (refused);
// - limit: an update of every job under an address-space limit that the list's steady state
//   fits, with half the list's size to spare.
// Prints one JSON line: resident sets in MB read from /proc (before the first list, after it,
// the peak of the step, after the step), what the step returned and what the list shows.
// The peer builds each big answer before the script asks for it (prepare), so that the
// script gets it at once, however long the building takes on a busy machine: what is measured
// is memory, not the peer's speed against the request's time-out.

const fs = require('node:fs');
const { execFileSync } = require('node:child_process');
const { startPeer } = require('../peer/peerProcess.js');
const kq = require('./addon.js');

const [step, jobsText] = process.argv.slice(2);
const JOBS = Number(jobsText);
const FULL_RECORD = 77468;
const LIST_HEAD = 15392020;

const status = () => fs.readFileSync('/proc/self/status', 'utf8');
const statusMB = (field) => Number(new RegExp(`${field}:\\s+(\\d+) kB`).exec(status())[1]) / 1024;
// The peak resident set starts again from the present one (Linux: "5" to clear_refs).
const resetPeak = () => fs.writeFileSync('/proc/self/clear_refs', '5');

const idText = (k) => String(1000 + k);
const idOf = (k) => kq.kqUint64(1000 + k);
const jobs = (count, scene) => Array.from({ length: count }, (_, k) => ({ id: idText(k), sceneName: `${scene}${k}` }));

// Every job's scene, as the list holds it.
function scenes(tcp, count) {
  return Array.from({ length: count }, (_, k) => tcp.jobs.getJobSend(idOf(k)).sceneName);
}

// The answer to the script's next job-list request, built now.
const prepareList = (peer) => peer.control({ cmd: 'jobListAnswer', prepare: true });

async function changeEveryJob(peer, scene) {
  for (let k = 0; k < JOBS; k++) {
    await peer.control({ cmd: 'changeJob', id: idText(k), changes: { sceneName: `${scene}${k}` } });
  }
}

// A request with the peak resident set it reached.
function measured(request) {
  resetPeak();
  const taken = request();
  return { taken, peakMB: statusMB('VmHWM'), afterMB: statusMB('VmRSS') };
}

const STEPS = {
  async update(peer, tcp, seen) {
    await changeEveryJob(peer, 'updated');
    await prepareList(peer);
    seen.update = measured(() => tcp.jobGetInfoSend());
    seen.updated = scenes(tcp, JOBS).every((scene, k) => scene === `updated${k}`);
    // The farm anew with three of the jobs: the others leave the list.
    await peer.reset();
    await peer.control({ cmd: 'addJobs', jobs: jobs(3, 'kept') });
    seen.three = measured(() => tcp.jobGetInfoSend());
    seen.threeJobs = tcp.jobs.getMaxJobs();
  },

  async cut(peer, tcp, seen) {
    const view = tcp.jobs.getJobSend(idOf(7));
    await peer.control({ cmd: 'addJobs', jobs: jobs(2 * JOBS, 'more').slice(JOBS) });
    // Every new job comes with its full record; the stream ends at 90 % of the size announced.
    const announced = LIST_HEAD + JOBS * FULL_RECORD;
    await peer.control({ cmd: 'jobListAnswer', cutAt: Math.round(0.9 * announced), prepare: true });
    await peer.queue({ forType: 25, fault: 'wrongSizeRaw', params: { sizeRaw: announced } });
    seen.cut = measured(() => tcp.jobGetInfoSend());
    seen.error = tcp.errorMessage() ?? null;
    seen.receivedMB = JSON.parse(tcp.connectionStatsJSON()).LastConnections[0].TrafficReceived / 1024;
    seen.listAfter = [tcp.jobs.getMaxJobs(), view.sceneName, scenes(tcp, JOBS).every((s, k) => s === `first${k}`)];
  },

  async limit(peer, tcp, seen) {
    const spare = Math.round(JOBS * FULL_RECORD / 2);
    const limit = Math.round(statusMB('VmSize') * 2 ** 20) + spare;
    execFileSync('/usr/bin/prlimit', ['--pid', String(process.pid), `--as=${limit}`]);
    await changeEveryJob(peer, 'limited');
    await prepareList(peer);
    seen.limited = measured(() => tcp.jobGetInfoSend());
    seen.error = tcp.errorMessage() ?? null;
    seen.updated = scenes(tcp, JOBS).every((scene, k) => scene === `limited${k}`);
  },
};

async function main() {
  const peer = await startPeer();
  const tcp = kq.createTCP('MemoryScript');
  // A first list, of no job, gives the peer the request it builds answers ahead for.
  if (!tcp.setServer('127.0.0.1', peer.port) || !tcp.jobGetInfoSend()) throw new Error(tcp.errorMessage());
  await peer.control({ cmd: 'addJobs', jobs: jobs(JOBS, 'first') });
  await prepareList(peer);
  const seen = { beforeMB: statusMB('VmRSS') };
  if (!tcp.jobGetInfoSend()) throw new Error(tcp.errorMessage());
  seen.listMB = statusMB('VmRSS');
  await STEPS[step](peer, tcp, seen);
  console.log(JSON.stringify(seen));
  await peer.stop();
}

main().catch((error) => {
  console.error(error);
  process.exit(1);
});
