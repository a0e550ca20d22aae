'use strict';
// The main job's second part: the farm's data files and client list from a script.
// A temporary installation tree gets the demo farm's statistics files (scripts/demoFarm.js);
// the script finds the tree's folders through `datafiles`, reads every file back, changes
// and saves the render-time statistics, writes client groups and reads them back, and then
// walks the client list of the test peer's farm.
//   node scripts/demoDataFiles.js [build folder, default build/release]

const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { LOGIN, dailyFileName, startDemoFarm, writeInstallation } = require('./demoFarm.js');

const binaryDir = path.resolve(process.argv[2] || path.join(__dirname, '..', 'build', 'release'));
const kq = require(path.join(binaryDir, 'nodejs', 'nodeJsKQ.node'));

// The add-on's Dates carry the farm's local wall time counted as UTC: shown as such.
const wallTime = (date) => date.toISOString().replace('T', ' ').slice(0, 19);
const rounded = (number) => Math.round(number * 10) / 10;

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
  const yesterday = new Date();
  yesterday.setDate(yesterday.getDate() - 1);
  const dailyFile = dailyFileName(yesterday);
  console.log(`daily statistics of yesterday (${dailyFile}): loadFromFile ${daily.loadFromFile(`${folder}${dailyFile}`)}`);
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
  const peer = await startDemoFarm();
  try {
    const tcp = kq.createTCP('DemoScript');
    tcp.setServer('127.0.0.1', peer.port);
    tcp.setLogin(LOGIN.user, LOGIN.password);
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
  const root = writeInstallation(fs.mkdtempSync(path.join(os.tmpdir(), 'kq-demo-farm-')));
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
