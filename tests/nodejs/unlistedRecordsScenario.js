'use strict';
// Run by memory.test.js as `node unlistedRecordsScenario.js <unlisted>`: one job-list answer
// that lists five jobs and brings their full records, followed by <unlisted> full records of
// jobs it does not list. Prints one JSON line: the resident set's peak (MB), the connection's
// function text and what the list holds of the five.

const { startPeer } = require('../peer/peerProcess.js');
const kq = require('./addon.js');

const LISTED = ['11', '12', '13', '14', '15'];

async function main() {
  const unlisted = Number(process.argv[2]);
  const peer = await startPeer();
  const tcp = kq.createTCP('MemoryScript');
  const fetch = () => { if (!tcp.jobGetInfoSend()) throw new Error(tcp.errorMessage()); };
  if (!tcp.setServer('127.0.0.1', peer.port)) throw new Error(tcp.errorMessage());
  // A first list, of no job, gives the peer the request to build the big answer ahead for:
  // the script gets it at once, however long the peer takes to build it.
  fetch();
  await peer.control({ cmd: 'addJobs', jobs: LISTED.map((id) => ({ id, sceneName: `scene${id}` })) });
  await peer.control({ cmd: 'jobListAnswer', unlistedRecords: unlisted, prepare: true });
  fetch();
  const peakMB = process.resourceUsage().maxRSS / 1024;
  const held = LISTED.map((id) => `${tcp.jobs.getJobDataType(kq.kqUint64(Number(id)))} ${
    tcp.jobs.getJobSend(kq.kqUint64(Number(id))).sceneName}`);
  const functionText = /Function: (.*)/.exec(tcp.connectionStats())?.[1];
  console.log(JSON.stringify({ peakMB: Math.round(peakMB), functionText, held }));
  await peer.stop();
}

main().catch((error) => {
  console.error(error);
  process.exit(1);
});
