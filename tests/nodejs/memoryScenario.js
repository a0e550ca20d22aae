'use strict';
// Run by memory.test.js as `node memoryScenario.js <loop> <turns> <folder>`: one loop as a
// report script writes it, synchronous from start to end (the test peer, where a loop needs
// it, is started before), a fresh object each turn and
// nothing kept but every 500th object, whose values are read again at the end. The event
// loop never turns. Prints one JSON line: the resident set before the loop and at its
// peak (MB), and every turn whose value was wrong.

const fs = require('node:fs');
const path = require('node:path');
const { dailyFile, renderTimeFile } = require('../../scripts/demoFarm.js');
const { startPeer } = require('../peer/peerProcess.js');
const kq = require('./addon.js');

const [loopName, turnsText, folder] = process.argv.slice(2);
const turns = Number(turnsText);
const file = (name) => path.join(folder, name);
const df = kq.datafiles();
const job = kq.createKQJob();

// Files of their kind large enough that objects left for the event loop would show: 40
// projects of 5 layers (the frame times name project, layer and slot), 150 daily records.
const PROJECTS = 40;
const LAYERS = 5;
const frameTime = (project, layer, slot) => 100 * project + 10 * layer + slot;
function writeFiles() {
  const projects = Array.from({ length: PROJECTS }, (_, p) => [`Project${p}`, 1700000000 - p,
    Array.from({ length: LAYERS }, (__, l) => [`layer${l}`, ...[0, 1, 2].map((slot) => frameTime(p, l, slot))])]);
  fs.writeFileSync(file('rendertime.kqz'), renderTimeFile(projects));
  fs.writeFileSync(file('240301.kqz'), dailyFile(Array.from({ length: 150 }, (_, r) => [`user${r}`, 0, () => r % 7])));
}

// The farm-server test peer, for the loop over connections: started before the loop, in a
// process of its own.
let farmPort = 0;

// Each loop: make(i), a turn's object; read(object, i), what the script reads of it; and
// expected(i), what that must be.
const LOOPS = {
  // A connection that fetched the job list: some 9 MB of lists each.
  connections: {
    make() {
      const tcp = kq.createTCP('MemoryScript');
      if (!tcp.setServer('127.0.0.1', farmPort) || !tcp.jobGetInfoBasic()) throw new Error(tcp.errorMessage());
      return tcp;
    },
    read: (tcp) => tcp.jobs.getJobBasic(kq.kqUint64(5)).camera,
    expected: () => 'cam_A',
  },
  // The 39.6 MB image of a client statistics file (the test writes it), and one of its days.
  clientStats: {
    make() {
      const stats = df._kqClientStats_data();
      if (!stats.loadFromFile(file('render01.kqz'))) throw new Error(stats.getError());
      return stats;
    },
    read: (stats, i) => {
      const day = stats.days(0);
      return `${day.day} ${day.data(1080 + (i % 1200)).cpuTotal > 90}`;
    },
    expected: () => '19675 true',
  },
  // Read through a view (renderApp), which holds its record's object as long as it lives.
  jobBasics: {
    make(i) {
      const basics = job.getClass_JobBasics();
      basics.camera = `cam${i}`;
      basics.renderApp.name = `app${i % 7}`;
      return basics;
    },
    read: (basics) => `${basics.camera} ${basics.renderApp.name}`,
    expected: (i) => `cam${i} app${i % 7}`,
  },
  settings: {
    make(i) {
      const settings = job.getClass_SettingsOnly();
      settings.priority = i % 100;
      return settings;
    },
    read: (settings) => settings.priority,
    expected: (i) => i % 100,
  },
  renderTime: {
    make() {
      const stats = df._StatsRenderTime();
      if (!stats.loadFile(file('rendertime.kqz'))) throw new Error(stats.getError());
      return stats;
    },
    read: (stats, i) => stats.getProject(i % PROJECTS).getLayer(i % LAYERS).getFrameTime(i % 3),
    expected: (i) => frameTime(i % PROJECTS, i % LAYERS, i % 3),
  },
  dailyStats: {
    make() {
      const daily = df._dailyStats_data();
      if (!daily.loadFromFile(file('240301.kqz'))) throw new Error(daily.getError());
      return daily;
    },
    read: (daily, i) => {
      const users = daily.singleStats(0);
      return `${users.length} ${users[i % 150].name}`;
    },
    expected: (i) => `150 user${i % 150}`,
  },
};

async function main() {
  writeFiles();
  const peer = loopName === 'connections' ? await startPeer() : null;
  if (peer) {
    await peer.control({ cmd: 'addJob', job: { id: '5', camera: 'cam_A' } });
    farmPort = peer.port;
  }
  const { make, read, expected } = LOOPS[loopName];
  const rss = () => process.memoryUsage().rss / 2 ** 20;
  const beforeMB = rss();
  let peakMB = beforeMB;
  const wrong = [];
  const kept = [];
  for (let i = 0; i < turns; i++) {
    const object = make(i);
    const value = read(object, i);
    if (value !== expected(i)) wrong.push({ turn: i, value });
    if (i % 500 === 0) kept.push([i, object]);
    if (i % 20 === 0) peakMB = Math.max(peakMB, rss());
  }
  peakMB = Math.max(peakMB, process.resourceUsage().maxRSS / 1024);
  // What was kept still reads what it did: its memory was not given back under it.
  const keptWrong = kept.filter(([i, object]) => read(object, i) !== expected(i)).map(([i]) => i);
  console.log(JSON.stringify({ beforeMB: Math.round(beforeMB), peakMB: Math.round(peakMB), wrong, keptWrong }));
  await peer?.stop();
}

main().catch((error) => {
  console.error(error);
  process.exit(1);
});
