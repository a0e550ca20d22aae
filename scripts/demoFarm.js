'use strict';
// The small farm that the demo, the try farm (scripts/tryFarm.js) and the script API
// reference run against: the farm-server test peer serving users, clients and jobs, and
// an installation folder (what KQ_ROOT names) whose globalconfig.ini points at the peer and
// whose statistics folder holds a small set of the farm's statistics files, written here
// as the farm's programs lay them out.

const fs = require('node:fs');
const path = require('node:path');
const util = require('node:util');
const zlib = require('node:zlib');
const { startPeer } = require('../tests/peer/peerProcess.js');
const { crc32 } = require('../tests/peer/crc32.js');

// The farm server's port when globalconfig.ini does not say otherwise (NetWork/nKQServerPort).
const FARM_PORT = 7773;
const LOGIN = { user: 'ada', password: 'render' };

const JOBS = [
  { id: '4294967301', user: 'Ada', project: 'Teaser', renderApp: 'LightWave', statusFlags: 2, queueID: 0,
    sceneName: 'P:\\teaser\\shot010_light.lws', camera: 'cam_main', imageWidth: 1920, seqStart: 1, seqEnd: 120,
    seqStep: 1, priority: 60, submitMachine: 'WS-ADA', infoTotalSend: 42, framesTotal: 120, framesDone: 45,
    status: 120 },
  { id: '4294967302', user: 'Ben', project: 'Teaser', renderApp: 'Nuke', statusFlags: 8, queueID: 1,
    sceneName: 'P:\\teaser\\shot020_comp.nk', seqStart: 1, seqEnd: 120, framesTotal: 120, status: 40 },
  { id: '4294967303', user: 'Ada', project: 'Forest', renderApp: 'LightWave', statusFlags: 16, queueID: 2,
    sceneName: 'P:\\forest\\trees.lws', seqStart: 1, seqEnd: 240, framesTotal: 240, framesDone: 240, status: 200 },
  { id: '4294967304', user: 'Ada', project: 'Teaser', renderApp: 'LightWave', statusFlags: 2, queueID: 3,
    sceneName: 'P:\\teaser\\shot030_light.lws', camera: 'cam_wide', seqStart: 1, seqEnd: 80, framesTotal: 80,
    framesDone: 12, status: 120 },
];

// The control commands that make the farm (tests/peer/README.md).
const FARM = [
  { cmd: 'config', password: LOGIN.password },
  { cmd: 'globalInfo', info: { WOlAble: 2, totalClientNeed: 3.5, RenderSegmentsDone: 120, RenderSegmentsTime: 5400 } },
  {
    cmd: 'users',
    users: [
      { name: 'Ada', loginUser: 'ada', emailAddress: 'ada@studio.test', userGroup: 'lighting', isAdmin: true,
        userAdded: 1690000000, lastUsed: 1700000000, uniqueID: 1 },
      { name: 'Ben', loginUser: 'ben', emailAddress: 'ben@studio.test', userGroup: 'comp', userAdded: 1695000000,
        uniqueID: 2 },
    ],
  },
  {
    cmd: 'clients',
    clients: [
      { name: 'Render01', version: '8.3.03', loggedUser: 'ada', cpu: 230, threads: 2, availMemoryMB: 61000,
        slots: [{ jobID: '4294967301', status: 3, seqStart: 46, seqEnd: 46, seqStep: 1, cpu: 200, memoryMB: 8200,
          availMemoryMB: 61000 }, { jobID: '4294967304', status: 3, seqStart: 13, seqEnd: 13, seqStep: 1, cpu: 20,
          memoryMB: 1400 }] },
      { name: 'Render02', version: '8.3.03', threads: 1, slots: [{ status: 1, counter: 900, availMemoryMB: 30000 }] },
      { name: 'Render03', version: '8.3.03', threads: 1, slots: [{ status: 1, counter: 60, availMemoryMB: 30000 }] },
      { name: 'Render04', version: '8.3.03', threads: 1, slots: [{ status: 2, availMemoryMB: 30000 }] },
    ],
    connectors: [{ name: 'Cloud-East', threads: 12 }],
  },
  { cmd: 'addJobs', jobs: JOBS },
];

// Starts the test peer (a child process) with the farm; port 0 takes any free port. With
// hold it answers nothing until the control command serve.
async function startDemoFarm({ port = 0, hold = false } = {}) {
  const peer = await startPeer([...(port ? ['--port', String(port)] : []), ...(hold ? ['--hold'] : [])]);
  try {
    for (const command of FARM) await peer.control(command);
  } catch (error) {
    await peer.stop();
    throw error;
  }
  return peer;
}

// ---- The installation folder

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
// rendering in a quarter hour]; each job renders 10 frames a quarter hour of 80 s each.
function dailyFile(records) {
  return container(0xA203, Buffer.concat(records.map(([name, type, rendering]) => {
    const record = Buffer.alloc(7408);
    wideText(record, 0, name);
    record[106] = type;
    for (let quarter = 0; quarter < 96; quarter++) {
      const sample = 112 + 76 * quarter;
      record.writeUInt16LE(rendering(quarter), sample + 6);
      record.writeUInt32LE(rendering(quarter) ? 80 : 0, sample + 20);
      record.writeUInt32LE(rendering(quarter) * 10, sample + 36);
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

// The name of a daily statistics file: the local date as YYMMDD.kqz.
function dailyFileName(date) {
  const two = (number) => String(number).padStart(2, '0');
  return `${two(date.getFullYear() % 100)}${two(date.getMonth() + 1)}${two(date.getDate())}.kqz`;
}

// Why the installation could not be made: the system's error while making `target`, or
// (with linkTarget) a link at `target` to what does not exist.
class InstallationError extends Error {
  constructor(target, cause, linkTarget = null) {
    const reason = linkTarget === null
      ? `${cause.code ?? 'error'}: ${util.getSystemErrorMap().get(cause.errno)?.[1] ?? cause.message}`
      : `a link to "${linkTarget}", which does not exist`;
    super(`cannot make ${target} (${reason})`, { cause });
    this.target = target;
    this.reason = reason;
    this.linkTarget = linkTarget;
  }
}

// Where the link at `file` points, or null when it is no link.
function linkTarget(file) {
  try {
    return fs.readlinkSync(file);
  } catch {
    return null;
  }
}

// Makes the folder and the missing ones above it, one at a time (Node.js's recursive
// mkdir loops forever below some /proc folders, where mkdir fails with ENOENT). Returns
// the folders it made, the topmost first; makes none when one fails, nor when one on the
// way is a link to nothing (which mkdir would call an existing file).
function makeFolder(folder) {
  const missing = [];
  for (let at = folder; !fs.existsSync(at); at = path.dirname(at)) {
    const target = linkTarget(at);
    if (target !== null) throw new InstallationError(at, null, target);
    missing.unshift(at);
  }
  const made = [];
  try {
    for (const at of missing) {
      fs.mkdirSync(at);
      made.push(at);
    }
  } catch (error) {
    removeFolders(made);
    throw new InstallationError(missing[made.length], error);
  }
  return made;
}

// Removes folders this process made, with what it wrote into them.
function removeFolders(made) {
  for (const folder of made.slice().reverse()) fs.rmSync(folder, { recursive: true, force: true });
}

// Writes the file whole or not at all: into a new file beside it, renamed over it when
// it is complete, so that a full disk or a refusal never leaves it cut or empty.
function writeWhole(file, bytes) {
  const temporary = path.join(path.dirname(file), `.${path.basename(file)}.${process.pid}.new`);
  let descriptor = null;
  let created = false;
  try {
    descriptor = fs.openSync(temporary, 'wx');
    created = true;
    fs.writeFileSync(descriptor, bytes);
    fs.closeSync(descriptor);
    descriptor = null;
    fs.renameSync(temporary, file);
  } catch (error) {
    if (descriptor !== null) fs.closeSync(descriptor);
    if (created) fs.rmSync(temporary, { force: true });
    throw new InstallationError(file, error);
  }
}

// The installation's globalconfig.ini: the farm server is 127.0.0.1 on that port.
function writeGlobalConfig(root, port) {
  writeWhole(path.join(root, 'sub', 'cfg_global', 'globalconfig.ini'),
    `[NetWork]\r\nnServerIP1=127.0.0.1\r\nnServerName=localhost\r\nnUseServerIP=true\r\nnKQServerPort=${port}\r\n`);
}

// The folders of the installation and the files of its statistics folder: the render-time
// statistics, yesterday's daily statistics, the frame statistics of job 4294967301, the
// server statistics and the client statistics of Render01. Returns the folders it made,
// the topmost first. Throws an InstallationError for what it could not make, after
// removing the folders it made.
function writeFarmFiles(root) {
  const made = [];
  try {
    for (const folder of ['sub/cfg_global', 'sub/cfg_user', 'sub/stats', 'bin/win64']) {
      made.push(...makeFolder(path.join(root, folder)));
    }
    const stats = (name, bytes) => writeWhole(path.join(root, 'sub', 'stats', name), bytes);
    const workday = (quarter) => (quarter >= 36 && quarter < 76 ? 12 : 2);
    stats('rendertime.kqz', renderTimeFile([
      ['Teaser', 1700000000, [['beauty', 410, 395, 402], ['shadow', 95, 101]]],
      ['Commercial', 1699000000, [['main', 1200]]],
      ['Archive', 1600000000, [['old', 60]]],
    ]));
    const yesterday = new Date();
    yesterday.setDate(yesterday.getDate() - 1);
    stats(dailyFileName(yesterday), dailyFile([['Ada', 0, workday], ['Ben', 0, (q) => workday(q) >> 1],
      ['Teaser', 1, workday], ['Forest', 1, (q) => (q < 32 ? 3 : 0)], ['LightWave', 2, workday]]));
    stats('job_4294967301.stat', frameFile([[1, 'render01', 415, 98, 8200, 1700000100],
      [2, 'render02', 398, 97, 8150, 1700000120], [3, 'render01', 402, 99, 8230, 1700000520]]));
    stats('server_stats.db', serverFile([[42, 3, 12.5], [57, 1, 14.25], [61, 0, 15.75]]));
    stats('render01.kqz', clientFile([[0, 19675, (s) => [s >= 1080 && s < 2280 ? 96 : 4, s >= 1080 ? 9100 : 2100]]]));
  } catch (error) {
    removeFolders(made);
    throw error;
  }
  return made;
}

// Fills the folder as a farm installation: its folders and statistics (writeFarmFiles),
// then globalconfig.ini naming the farm server 127.0.0.1 on that port, last, so that a
// folder it names is whole. Every file is written whole or not at all. Returns the folder.
function writeInstallation(root, { port = FARM_PORT } = {}) {
  const made = writeFarmFiles(root);
  try {
    writeGlobalConfig(root, port);
  } catch (error) {
    removeFolders(made);
    throw error;
  }
  return root;
}

module.exports = {
  FARM_PORT, LOGIN, JOBS, InstallationError, startDemoFarm, writeInstallation, writeFarmFiles, writeGlobalConfig,
  removeFolders, linkTarget, dailyFileName, renderTimeFile, dailyFile,
};
