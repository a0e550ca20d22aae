'use strict';
// Reading farm data through the add-on's views, timed against the same reads on plain
// JavaScript objects holding the same values, in the same run:
//   node bench/nodejs/scriptViews.bench.js [build folder, default build/release]
// The farm is the test peer in a child process; only the reads are timed, not the requests.

const path = require('node:path');
const { startPeer } = require('../../tests/peer/peerProcess.js');

const binaryDir = path.resolve(process.argv[2] || path.join(__dirname, '..', '..', 'build', 'release'));
const kq = require(path.join(binaryDir, 'nodejs', 'nodeJsKQ.node'));

const USER_COUNT = 2000;
const PROPERTIES = ['emailError', 'emailStatus', 'isAdmin', 'name', 'uniqueID', 'loginUser', 'emailAddress', 'mapUNC',
  'mapLocal', 'userGroup', 'userAdded', 'lastUsed'];

// Best of `runs` runs, in milliseconds.
function bestMs(runs, work) {
  let best = Infinity;
  for (let i = 0; i < runs; i++) {
    const start = process.hrtime.bigint();
    work();
    best = Math.min(best, Number(process.hrtime.bigint() - start) / 1e6);
  }
  return best;
}

function printRatio(what, ours, reference, theirs) {
  console.log(`${what.padEnd(40)} ${ours.toFixed(2).padStart(9)} ms   ${reference.padEnd(30)} `
    + `${theirs.toFixed(2).padStart(9)} ms   ratio ${(ours / theirs).toFixed(2)}`);
}

// Every property of every user, folded into a number so that no read can be skipped.
function readAll(count, userAt) {
  let fold = 0;
  for (let i = 0; i < count; i++) {
    const user = userAt(i);
    for (const name of PROPERTIES) {
      const value = user[name];
      fold += typeof value === 'string' ? value.length : Number(value) % 7;
    }
  }
  return fold;
}

async function main() {
  const peer = await startPeer();
  try {
    const users = Array.from({ length: USER_COUNT }, (_, i) => ({
      name: `User ${i}`, loginUser: `user${i}`, emailAddress: `user${i}@farm.test`, mapUNC: `\\\\store\\user${i}`,
      mapLocal: 'X:', userGroup: `group${i % 10}`, emailStatus: i % 2 === 0, emailError: i % 3 === 0,
      isAdmin: i % 5 === 0, userAdded: 1700000000 + i, lastUsed: 1700100000 + i, uniqueID: i + 1,
    }));
    const reply = await peer.send({ cmd: 'users', users });
    if (!reply.ok) throw new Error(reply.error);

    const tcp = kq.createTCP('Bench');
    tcp.setServer('127.0.0.1', peer.port);
    if (!tcp.userGet()) throw new Error(tcp.errorMessage());
    const view = tcp.users;
    const count = view.count();
    const plain = Array.from({ length: count }, (_, i) => {
      const entry = view.at(i);
      return Object.fromEntries(PROPERTIES.map((name) => [name, entry[name]]));
    });
    if (readAll(count, (i) => view.at(i)) !== readAll(count, (i) => plain[i])) throw new Error('the reads differ');

    const runs = 15;
    printRatio(`every property of ${count} users`, bestMs(runs, () => readAll(count, (i) => view.at(i))),
      'the same on plain objects', bestMs(runs, () => readAll(count, (i) => plain[i])));
    const entries = Array.from({ length: count }, (_, i) => view.at(i));
    printRatio('  the same through entries taken before', bestMs(runs, () => readAll(count, (i) => entries[i])),
      'the same on plain objects', bestMs(runs, () => readAll(count, (i) => plain[i])));
  } finally {
    await peer.stop();
  }
}

main().catch((error) => {
  console.error(error);
  process.exit(1);
});
