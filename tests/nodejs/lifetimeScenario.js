'use strict';
// Run by lifetime.test.js as `node --expose-gc lifetimeScenario.js <case>`: TCP objects and
// their views created and dropped, with garbage collection left to the engine or forced.
// Prints one JSON line with what it saw; the test judges it.

const { startPeer } = require('../peer/peerProcess.js');
const kq = require('./addon.js');

const turn = () => new Promise(setImmediate);
// Finalizers run after a collection, on a later turn of the event loop.
async function collect() {
  for (let i = 0; i < 4; i++) {
    global.gc();
    await turn();
  }
}
const rssMB = () => process.memoryUsage().rss / 2 ** 20;

const collected = new Set();
const registry = new FinalizationRegistry((name) => collected.add(name));

// A TCP object dropped while views of it live stays alive until the last view goes.
async function viewsHoldTheirOwner(peer) {
  await peer.send({ cmd: 'users', users: [{ name: 'Alice', uniqueID: 1 }, { name: 'Bob', uniqueID: 2 }] });
  let tcp = kq.createTCP('Lifetime');
  tcp.setServer('127.0.0.1', peer.port);
  if (!tcp.userGet()) throw new Error(tcp.errorMessage());
  let users = tcp.users;
  let entry = users.at(1);
  registry.register(tcp, 'tcp');
  tcp = null;
  const seen = {};
  await collect();
  seen.withBothViews = { collected: collected.has('tcp'), count: users.count(), name: entry.name };
  users = null;
  await collect();
  seen.withTheEntry = { collected: collected.has('tcp'), name: entry.name, isAdmin: (entry.isAdmin = true) };
  entry = null;
  await collect();
  seen.withoutViews = { collected: collected.has('tcp') };
  return seen;
}

// A job's renderApp keeps the job object alive, and a job list and the views taken from it
// keep their TCP object alive, through the renderApp taken from a view too.
async function recordViewsHoldTheirOwners(peer) {
  const seen = {};
  let job = kq.createKQJob().getClass_JobBasics();
  let app = job.renderApp;
  registry.register(job, 'job');
  job = null;
  await collect();
  app.name = 'Maya';
  seen.withTheRenderApp = { collected: collected.has('job'), name: app.name };
  app = null;
  await collect();
  seen.withoutIt = { collected: collected.has('job') };

  await peer.send({ cmd: 'addJob', job: { id: '5', camera: 'cam_A' } });
  let tcp = kq.createTCP('Lifetime');
  tcp.setServer('127.0.0.1', peer.port);
  if (!tcp.jobGetInfoBasic()) throw new Error(tcp.errorMessage());
  let jobs = tcp.jobs;
  let view = jobs.getJobBasic(kq.kqUint64(5, 0));
  let viewApp = view.renderApp;
  registry.register(tcp, 'tcp');
  tcp = null;
  await collect();
  seen.withTheJobList = { collected: collected.has('tcp'), count: jobs.getMaxJobs() };
  jobs = null;
  await collect();
  seen.listWithTheJob = { collected: collected.has('tcp'), camera: view.camera };
  view = null;
  await collect();
  viewApp.clearBasic();
  seen.listWithTheRenderApp = { collected: collected.has('tcp'), type: viewApp.type };
  viewApp = null;
  await collect();
  seen.listWithoutViews = { collected: collected.has('tcp') };
  return seen;
}

// A TCP object dropped while client-list views of it live: the list, an entry and a slot
// each keep it alive, and it goes once the last of them has gone.
async function clientViewsHoldTheirOwner(peer) {
  await peer.send({ cmd: 'clients', clients: [{ name: 'render01', threads: 1, slots: [{ status: 3, jobID: 4 }] }] });
  let tcp = kq.createTCP('Lifetime');
  tcp.setServer('127.0.0.1', peer.port);
  if (!tcp.clientGetList()) throw new Error(tcp.errorMessage());
  let list = tcp.clients;
  let entry = list.at(0);
  let slot = entry.jobThread(0);
  registry.register(tcp, 'tcp');
  tcp = null;
  const seen = {};
  await collect();
  seen.withAllViews = { collected: collected.has('tcp'), count: list.count(), name: entry.name };
  list = null;
  entry = null;
  await collect();
  seen.withTheSlot = { collected: collected.has('tcp'), text: slot.clientStatusAsStringSingle() };
  slot = null;
  await collect();
  seen.withoutViews = { collected: collected.has('tcp') };
  return seen;
}

// A client statistics object dropped while one of its days lives: the day keeps the image.
async function daysOutliveTheirStatistics() {
  let stats = kq.datafiles()._kqClientStats_data();
  const day = stats.days(179);
  registry.register(stats, 'stats');
  stats = null;
  await collect();
  return { collected: collected.has('stats'), dataMax: day.dataMax(), status: day.data(2879).jobThread(7).status };
}

// Many TCP objects made and dropped. `forced`: a collection after every batch; otherwise
// only the memory each object reports makes the engine collect.
async function manyConnections(peer, forced) {
  await collect();
  const baseline = rssMB();
  let peak = 0;
  const rounds = 40;
  const perRound = 10;
  for (let round = 0; round < rounds; round++) {
    for (let i = 0; i < perRound; i++) {
      const tcp = kq.createTCP();
      registry.register(tcp, `tcp${round}.${i}`);
      tcp.users.count();
      if (i === 0) {
        tcp.setServer('127.0.0.1', peer.port);
        tcp.userGet();
      }
    }
    if (forced) global.gc();
    await turn();
    peak = Math.max(peak, rssMB() - baseline);
  }
  await collect();
  return { made: rounds * perRound, collected: collected.size, peakGrowthMB: Math.round(peak),
    finalGrowthMB: Math.round(rssMB() - baseline) };
}

async function main() {
  const peer = await startPeer();
  try {
    const which = process.argv[2];
    const scenarios = {
      views: () => viewsHoldTheirOwner(peer),
      records: () => recordViewsHoldTheirOwners(peer),
      clientViews: () => clientViewsHoldTheirOwner(peer),
      statsDays: () => daysOutliveTheirStatistics(),
      forced: () => manyConnections(peer, true),
      pressure: () => manyConnections(peer, false),
    };
    const result = await scenarios[which]();
    process.stdout.write(`${JSON.stringify(result)}\n`);
  } finally {
    await peer.stop();
  }
}

main().catch((error) => {
  process.stderr.write(`${error.stack}\n`);
  process.exit(1);
});
