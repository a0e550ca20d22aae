'use strict';
// The main job's second part: the farm's data files and client list from a script.
// A temporary installation tree gets a small set of statistics files, written here as the
// farm's programs lay them out; the script finds the tree's folders through `datafiles`,
// reads every file back, changes and saves the render-time statistics, writes client groups
// and reads them back, and then walks the client list of the test peer's farm.
//   node scripts/demoDataFiles.js [build folder, default build/release]

const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const zlib = require('node:zlib');
const { startPeer } = require('../tests/peer/peerProcess.js');

const binaryDir = path.resolve(process.argv[2] || path.join(__dirname, '..', 'build', 'release'));
const kq = require(path.join(binaryDir, 'nodejs', 'nodeJsKQ.node'));

// The add-on's Dates carry the farm's local wall time counted as UTC: shown as such.
const wallTime = (date) => date.toISOString().replace('T', ' ').slice(0, 19);
const rounded = (number) => Math.round(number * 10) / 10;

// ---- The farm's files, written as the farm's programs lay them out

const { crc32 } = require('../tests/peer/crc32.js');

function wideText(buffer, at, text) {
  buffer.writeUInt16LE(text.length, at);
  buffer.write(text, at + 4, 'utf16le');
}

// A compressed container: "kqZP", the 32-byte header (type, data size) and the data, gzip'd.
function container(typeID, data) {
  const header = Buffer.alloc(32);
  header.writeUInt32LE(typeID, 0);
  header.writeInt32LE(data.length, 4);
  return zlib.gzipSync(Buffer.concat([Buffer.from('kqZP', 'latin1'), header, data]));
}

// Projects of [name, last used, [[layer, frame times...]...]].
function renderTimeFile(projects) {
  const parts = [Buffer.alloc(2)];
  parts[0].writeInt16LE(projects.length, 0);
  for (const [name, lastUsed, layers] of projects) {
    const head = Buffer.alloc(116);
    wideText(head, 0, name);
    head.writeBigInt64LE(BigInt(lastUsed), 106);
    head.writeInt16LE(layers.length, 114);
    parts.push(head);
    for (const [layerName, ...times] of layers) {
      const layer = Buffer.alloc(608);
      wideText(layer, 0, layerName);
      layer[206] = times.length;
      times.forEach((time, i) => layer.writeUInt16LE(time, 208 + 2 * i));
      parts.push(layer);
    }
  }
  return container(0xDD02, Buffer.concat(parts));
}

// One day: records of [name, list (0 users, 1 projects, 2 render applications), jobs
// rendering in each quarter hour].
function dailyFile(records) {
  return container(0xA203, Buffer.concat(records.map(([name, type, rendering]) => {
    const record = Buffer.alloc(7408);
    wideText(record, 0, name);
    record[106] = type;
    for (let quarter = 0; quarter < 96; quarter++) {
      const sample = 112 + 76 * quarter;
      record.writeUInt16LE(rendering(quarter), sample + 6);
      record.writeUInt32LE(rendering(quarter) * 40, sample + 36);
    }
    return record;
  })));
}

// Frames of [frame, client, render time in s, CPU %, memory MB, log start].
function frameFile(frames) {
  return Buffer.concat(frames.map(([frame, client, seconds, cpu, memory, logStart]) => {
    const record = Buffer.alloc(120);
    record.writeUInt32LE(logStart, 0);
    record.writeInt32LE(frame, 4);
    record.writeUInt16LE(Math.round(seconds / 5), 8);
    record.writeUInt16LE(frame, 10);
    record.writeUInt16LE(client.length, 12);
    record.write(client, 14, 'latin1');
    record.writeUInt16LE(memory, 68);
    record[70] = Math.round(cpu * 2.55);
    record[72] = 16;
    return record;
  }));
}

// The server's block: day entries of [jobs, clients free, frames per 90 s], behind its CRC.
function serverFile(days) {
  const block = Buffer.alloc(288052);
  days.forEach(([jobs, free, frames], index) => {
    const entry = 100 * index;
    block[entry] = 1;
    block.writeFloatLE(frames, entry + 8);
    block.writeUInt16LE(free, entry + 24);
    block.writeUInt32LE(jobs, entry + 52);
  });
  const crc = Buffer.alloc(4);
  crc.writeUInt32LE(crc32(block), 0);
  return Buffer.concat([crc, block]);
}

// A client's 180 days; the days given hold a sample every 30 s of [CPU %, memory MB].
function clientFile(days) {
  const image = Buffer.alloc(4 + 39607712);
  image.write('kqZP', 0, 'latin1');
  image.writeUInt32LE(0xA103, 4);
  for (const [index, dayNumber, load] of days) {
    const day = 8 + 220040 * index;
    image[day] = 1;
    image.writeInt32LE(dayNumber, day + 4);
    for (let sample = 0; sample < 2880; sample++) {
      const [cpu, memory] = load(sample);
      const at = day + 8 + 76 * sample;
      image[at + 1] = Math.round(cpu * 2.55);
      image.writeInt16LE(Math.round(memory / 10), at + 8);
      for (let slot = 0; slot < 8; slot++) image.writeInt8(-1, at + 12 + 8 * slot);
    }
    for (let hour = 0; hour < 24; hour++) {
      const at = day + 218888 + 48 * hour;
      image.writeUInt16LE(hour >= 9 && hour < 19 ? 12 : 0, at);
      for (let slot = 1; slot < 8; slot++) image.writeInt8(-1, at + 6 * slot + 4);
    }
  }
  return zlib.gzipSync(image, { level: 1 });
}

// An installation tree (its sub/cfg_global marks it) with a small set of statistics files.
function installationTree() {
  const root = fs.mkdtempSync(path.join(os.tmpdir(), 'kq-demo-farm-'));
  for (const folder of ['sub/cfg_global', 'sub/cfg_user', 'sub/stats', 'bin/win64']) {
    fs.mkdirSync(path.join(root, folder), { recursive: true });
  }
  const stats = (name, bytes) => fs.writeFileSync(path.join(root, 'sub', 'stats', name), bytes);
  const workday = (quarter) => (quarter >= 36 && quarter < 76 ? 12 : 2);
  stats('rendertime.kqz', renderTimeFile([
    ['Teaser', 1700000000, [['beauty', 410, 395, 402], ['shadow', 95, 101]]],
    ['Commercial', 1699000000, [['main', 1200]]],
    ['Archive', 1600000000, [['old', 60]]],
  ]));
  stats('231114.kqz', dailyFile([['Ada', 0, workday], ['Ben', 0, (q) => workday(q) >> 1], ['Teaser', 1, workday],
    ['LightWave', 2, workday]]));
  stats('job_4294967301.stat', frameFile([[1, 'render01', 415, 98, 8200, 1700000100],
    [2, 'render02', 398, 97, 8150, 1700000120], [3, 'render01', 402, 99, 8230, 1700000520]]));
  stats('server_stats.db', serverFile([[42, 3, 12.5], [57, 1, 14.25], [61, 0, 15.75]]));
  stats('render01.kqz', clientFile([[0, 19675, (s) => [s >= 1080 && s < 2280 ? 96 : 4, s >= 1080 ? 9100 : 2100]]]));
  return root;
}

function statistics(df) {
  const folder = df.getKQFolder_cfgStats();
  console.log(`statistics folder: ${folder}`);

  const renderTime = df._StatsRenderTime();
  const renderTimeFile = `${folder}rendertime.kqz`;
  console.log(`render-time statistics: loadFile ${renderTime.loadFile(renderTimeFile)}, `
    + `${renderTime.prjCount} projects`);
  for (let p = 0; p < renderTime.prjCount; p++) {
    const project = renderTime.getProject(p);
    const layers = Array.from({ length: project.layerCount() }, (_, i) => project.getLayer(i));
    const times = (layer) => Array.from({ length: layer.timesCount() }, (_, k) => layer.getFrameTime(k)).join('/');
    console.log(`  ${project.name}, last used ${wallTime(project.lastUsed)}: `
      + layers.map((layer) => `${layer.name} ${times(layer)} s`).join(', '));
  }
  renderTime.prjCount = 2;
  console.log(`  the first 2 kept: saveFile ${renderTime.saveFile(renderTimeFile)}; read back: `
    + `${renderTime.loadFile(renderTimeFile) && renderTime.prjCount} projects`);
  renderTime.prjCount = 300;
  console.log(`  300 projects: saveFile ${renderTime.saveFile(renderTimeFile)} (${renderTime.getError()})`);

  const daily = df._dailyStats_data();
  console.log(`daily statistics of 2023-11-14: loadFromFile ${daily.loadFromFile(`${folder}231114.kqz`)}`);
  ['users', 'projects', 'render applications'].forEach((kind, id) => {
    const records = daily.singleStats(id).map((record) => `${record.name} ${record.stats(40).jobsRendering} at 10:00, `
      + `${record.stats(80).jobsRendering} at 20:00`);
    console.log(`  jobs rendering, ${kind}: ${records.join('; ')}`);
  });

  const frames = df._frameStatJob();
  const loadedFrames = frames.loadFromFile(`${folder}job_4294967301.stat`);
  console.log(`frame statistics of job 4294967301: loadFromFile ${loadedFrames}, ${frames.frameMax()} frames`);
  for (let i = 0; i < frames.frameMax(); i++) {
    const frame = frames.frame(i);
    const part = frame.part(0);
    console.log(`  frame ${frame.frameNrJob} on ${frame.client} from ${wallTime(frame.logFileStart)}: `
      + `${frame.renderTime5Sec * 5} s, ${rounded(part.jobCPU)} % CPU, ${part.jobMemoryMB} MB, `
      + `${part.renderThreads} threads`);
  }
  const missing = df._frameStatJob();
  console.log(`  another job: loadFromFile ${missing.loadFromFile(`${folder}job_1.stat`)} (${missing.getError()})`);

  const server = df._kqsStatsSaveDataLS();
  console.log(`server statistics: loadFromFile ${server.loadFromFile(`${folder}server_stats.db`)}, `
    + `${server.dayMax()} days, months and years each`);
  for (let index = 0; server.day(index).slot_used; index++) {
    const entry = server.day(index);
    console.log(`  day ${index}: ${entry.jobs_total} jobs, ${entry.clients_free} clients free, `
      + `${entry.framesPer90s} frames per 90 s`);
  }

  const client = df._kqClientStats_data();
  console.log(`client statistics of render01: loadFromFile ${client.loadFromFile(`${folder}render01.kqz`)}`);
  for (let d = 0; d < client.daysMax(); d++) {
    const day = client.days(d);
    if (!day.daySet) continue;
    const at = (hour) => day.data(hour * 120);
    const framesDone = Array.from({ length: 24 }, (_, hour) => day.dataHourly(hour).jobThread(0).framesDone);
    console.log(`  day ${d} (${day.day}): CPU ${[3, 12, 20].map((h) => `${rounded(at(h).cpuTotal)} % at ${h}:00`)
      .join(', ')}; ${at(12).memTotal10MB * 10} MB at noon; ${framesDone.reduce((a, b) => a + b)} frames done`);
  }
}

function clientGroups(df) {
  const file = `${df.getKQFolder_cfgUser()}clientgroups.ini`;
  const groups = df._ClientGroupList();
  groups.loadFromFile(file);
  for (const [name, members] of [['Lighting', ['Render01', 'Render02']], ['Comp', ['Render02', 'WS-Ada']]]) {
    const group = df._ClientGroup();
    group.setName(name);
    for (const member of members) group.addClient(member);
    groups.clientGroupSet(groups.count, group);
    groups.count += 1;
  }
  console.log(`client groups: saveToFile ${groups.saveToFile(file)} into ${file}`);
  const again = df._ClientGroupList();
  console.log(`  read back: loadFromFile ${again.loadFromFile(file)}, ${again.count} groups`);
  for (let i = 0; i < again.count; i++) {
    const group = again.clientGroup(i);
    const members = Array.from({ length: group.count() }, (_, k) => group.getClientName(k));
    console.log(`  ${group.getName()}: ${members.length ? members.join(', ') : 'every client'}`);
  }
}

async function clientList() {
  const peer = await startPeer();
  try {
    await peer.send({
      cmd: 'clients',
      clients: [
        { name: 'Render01', version: '8.3.03', loggedUser: 'ada', cpu: 230, threads: 2, availMemoryMB: 61000,
          slots: [{ jobID: '4294967301', status: 3, seqStart: 1, seqEnd: 250, seqStep: 1, cpu: 200, memoryMB: 8200,
            availMemoryMB: 61000 }, { jobID: '4294967302', status: 3, seqStart: 10, seqEnd: 20, seqStep: 1, cpu: 20,
            memoryMB: 1400 }] },
        { name: 'Render02', version: '8.3.03', threads: 1, slots: [{ status: 1, counter: 900, availMemoryMB: 30000 }] },
      ],
      connectors: [{ name: 'Cloud-East', threads: 12 }],
    });
    const tcp = kq.createTCP('DemoScript');
    tcp.setServer('127.0.0.1', peer.port);
    console.log(`clientGetList: ${tcp.clientGetList() ? 'ok' : `FAILED (${tcp.errorMessage()})`}`);
    const { clients } = tcp;
    for (let position = 0; position < clients.count(); position++) {
      const entry = clients.at(position);
      console.log(`  ${[entry.name, entry.version].filter(Boolean).join(' ')}: CPU ${rounded(entry.CPU_Usage)} %, `
        + `${entry.availMemoryMB} MB free, ${clients.clientStatus(position)}`);
      for (let slot = 0; slot < Math.min(entry.maxJobThreads, 2); slot++) {
        const thread = entry.jobThread(slot);
        if (!thread.isRendering()) continue;
        console.log(`    slot ${slot}: job ${thread.jobID.toUint64Str()}, frames ${thread.jobSeqStart} to `
          + `${thread.jobSeqEnd}, ${rounded(thread.jobCPU_Usage)} % CPU, ${thread.jobMemoryUsageMB} MB`);
      }
    }
  } finally {
    await peer.stop();
  }
}

async function main() {
  const root = installationTree();
  try {
    process.env.KQ_ROOT = root;
    const df = kq.datafiles();
    console.log(`datafiles ${df.getKQModuleVersion().trim()}, installation ${df.getKQFolder_cfgGlobal()}`);
    statistics(df);
    clientGroups(df);
    await clientList();
  } finally {
    fs.rmSync(root, { recursive: true, force: true });
  }
}

main().catch((error) => {
  console.error(error);
  process.exit(1);
});
