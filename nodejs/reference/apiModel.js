'use strict';
// The script interface as the loaded add-on shows it: its exports, and for every class an
// object of it reached the way a script reaches one (against the demo farm and its
// installation), with the prototype's methods and the object's own properties in their
// order, each property's type as read, whether it can be written, and what the method calls
// and property writes that the descriptions name throw.

const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { LOGIN, startDemoFarm, writeInstallation, dailyFileName } = require('../../scripts/demoFarm.js');

const JOB_ID = ['4294967301', 5, 1];  // text, lower and upper half of a job of the demo farm

// One object of each class, in the order the module registers the classes, and how a
// script comes by it. `farm` holds the loaded module, a TCP object that has fetched the
// users, the job list with one full record and the client list, and the installation's
// statistics folder.
const SAMPLES = [
  ['RenderAppBasic', (farm) => farm.tcp.jobs.getJobSend(farm.jobId()).renderApp],
  ['JobMinInfo', (farm) => farm.tcp.jobs.getJobMinInfo_queue(0)],
  ['JobBasics', (farm) => farm.tcp.jobs.getJobBasic(farm.kq.kqUint64(6, 1))],
  ['SettingsOnly', (farm) => farm.kq.createKQJob().getClass_SettingsOnly()],
  ['JobList', (farm) => farm.tcp.jobs],
  ['JobSend', (farm) => farm.tcp.jobs.getJobSend(farm.jobId())],
  ['kqJob', (farm) => farm.kq.createKQJob()],
  ['TCP', (farm) => farm.tcp],
  ['UserSettings', (farm) => farm.tcp.users.at(0)],
  ['User', (farm) => farm.tcp.users],
  ['ClientStatusThread', (farm) => farm.tcp.clients.at(0).jobThread(0)],
  ['ClientStatus', (farm) => farm.tcp.clients.at(0)],
  ['ClientList', (farm) => farm.tcp.clients],
  ['ClientGroupList', (farm) => farm.df._ClientGroupList()],
  ['ClientGroup', (farm) => farm.df._ClientGroup()],
  ['SingleStat', (farm) => farm.daily().singleStats(1)[0].stats(40)],
  ['SingleStatDay', (farm) => farm.daily().singleStats(1)[0]],
  ['DailyStatsData', (farm) => farm.daily()],
  ['StatsSaveData', (farm) => farm.df._kqsStatsSaveData()],
  ['StatsSaveDataLS', (farm) => farm.serverStats()],
  ['ClientStatsData', (farm) => farm.clientStats()],
  ['ClientStatsDay', (farm) => farm.clientStats().days(0)],
  ['ClientStatsDayData', (farm) => farm.clientStats().days(0).data(1440)],
  ['ClientStatsDayDataHourly', (farm) => farm.clientStats().days(0).dataHourly(12)],
  ['ClientStatsDayDataJobthread', (farm) => farm.clientStats().days(0).data(1440).jobThread(0)],
  ['ClientStatsDayDataHourlyJobThread', (farm) => farm.clientStats().days(0).dataHourly(12).jobThread(0)],
  ['FrameStat', (farm) => farm.frames().frame(0)],
  ['FrameStatJob', (farm) => farm.frames()],
  ['FrameStatPart', (farm) => farm.frames().frame(0).part(0)],
  ['StatsType', (farm) => farm.serverStats().day(0)],
  ['StatsRenderTime', (farm) => farm.renderTime()],
  ['StatsRenderTimeProject', (farm) => farm.renderTime().getProject(0)],
  ['StatsRenderTimeLayer', (farm) => farm.renderTime().getProject(0).getLayer(0)],
  ['DataFiles', (farm) => farm.df],
  ['KQGlobal', (farm) => farm.kq.kqGlobal()],
  ['kqUint64', (farm) => farm.jobId()],
];

const CLASS_NAMES = SAMPLES.map(([name]) => name);

// The type of a value as the reference shows it: a primitive type, Date, a class of the
// module, a constant object, or an array of one of these.
function typeOf(value) {
  if (value === undefined || value === null) return String(value);
  if (Array.isArray(value)) return `${value.length ? typeOf(value[0]) : 'unknown'}[]`;
  if (typeof value !== 'object') return typeof value;
  if (value instanceof Date) return 'Date';
  const name = Object.getPrototypeOf(value)?.constructor?.name;
  if (name && name !== 'Object') return name;
  return value.properties !== undefined ? 'constants' : 'object';
}

// What a call throws: "Error: text" or "TypeError: text", or null when it returns.
function thrownBy(call) {
  try {
    call();
    return null;
  } catch (error) {
    return `${error.constructor.name}: ${error.message}`;
  }
}

// A constant object: its keys in order (with the totals that have no entry in its table)
// and the entries of its table.
function constantsOf(object) {
  return Object.keys(object).filter((key) => key !== 'properties').map((name) => {
    const entry = object.properties[object[name]];
    const description = entry?.name === name ? entry.description : undefined;
    return { name, value: object[name], listed: entry?.name === name, description };
  });
}

async function openFarm(kq) {
  const root = fs.mkdtempSync(path.join(os.tmpdir(), 'kq-reference-'));
  writeInstallation(root);
  const peer = await startDemoFarm();
  const savedRoot = process.env.KQ_ROOT;
  process.env.KQ_ROOT = root;

  const tcp = kq.createTCP('Reference');
  tcp.setServer('127.0.0.1', peer.port);
  tcp.setLogin(LOGIN.user, LOGIN.password);
  const jobId = () => kq.kqUint64(JOB_ID[1], JOB_ID[2]);
  for (const [what, done] of [['userGet', () => tcp.userGet()], ['jobGetInfoBasic', () => tcp.jobGetInfoBasic()],
    ['jobGetInfoSend', () => tcp.jobGetInfoSend(jobId())], ['clientGetList', () => tcp.clientGetList()]]) {
    if (!done()) throw new Error(`${what} against the demo farm: ${tcp.errorMessage()}`);
  }
  const df = kq.datafiles();
  const stats = df.getKQFolder_cfgStats();
  // Each file is loaded once: what the reference tries on these objects changes nothing.
  const files = new Map();
  const loaded = (make, load, file) => {
    if (files.has(file)) return files.get(file);
    const object = make();
    if (!load(object, `${stats}${file}`)) throw new Error(`loading ${file}: ${object.getError()}`);
    files.set(file, object);
    return object;
  };
  const yesterday = new Date();
  yesterday.setDate(yesterday.getDate() - 1);
  return {
    kq, tcp, df, jobId,
    daily: () => loaded(() => df._dailyStats_data(), (o, f) => o.loadFromFile(f), dailyFileName(yesterday)),
    serverStats: () => loaded(() => df._kqsStatsSaveDataLS(), (o, f) => o.loadFromFile(f), 'server_stats.db'),
    clientStats: () => loaded(() => df._kqClientStats_data(), (o, f) => o.loadFromFile(f), 'render01.kqz'),
    frames: () => loaded(() => df._frameStatJob(), (o, f) => o.loadFromFile(f), `job_${JOB_ID[0]}.stat`),
    renderTime: () => loaded(() => df._StatsRenderTime(), (o, f) => o.loadFile(f), 'rendertime.kqz'),
    async close() {
      if (savedRoot === undefined) delete process.env.KQ_ROOT; else process.env.KQ_ROOT = savedRoot;
      await peer.stop();
      fs.rmSync(root, { recursive: true, force: true });
    },
  };
}

// The model of the add-on at addonPath. The descriptions name, per method, the calls whose
// errors the reference shows (`tries`, besides the call without arguments); a property
// write is tried with {}, a value of the wrong type for every property.
async function readModel(addonPath, descriptions) {
  const kq = require(addonPath);
  const farm = await openFarm(kq);
  try {
    const exports = Object.keys(kq).map((name) => (typeof kq[name] === 'function'
      ? { name, kind: 'function', result: typeOf(kq[name]()) }
      : { name, kind: 'constants', constants: constantsOf(kq[name]) }));

    const classes = SAMPLES.map(([name, sample]) => {
      const object = sample(farm);
      const found = typeOf(object);
      if (found !== name) throw new Error(`the sample of ${name} is a ${found}`);
      const prototype = Object.getPrototypeOf(object);
      const properties = Object.keys(object).map((property) => {
        const descriptor = Object.getOwnPropertyDescriptor(object, property);
        const value = object[property];
        const type = typeOf(value);
        return {
          name: property,
          type,
          writable: Boolean(descriptor.set || descriptor.writable),
          constants: type === 'constants' ? constantsOf(value) : undefined,
        };
      });
      return {
        name,
        methods: Object.getOwnPropertyNames(prototype).filter((method) => method !== 'constructor'),
        properties,
        sample,
      };
    });

    // The errors last, each on an object of its own: calls and writes change what they reach.
    for (const model of classes) {
      const described = descriptions.classes[model.name] ?? {};
      model.thrown = {};
      for (const method of model.methods) {
        const calls = [[], ...(described.methods?.[method]?.tries ?? [])];
        const errors = calls.map((args) => thrownBy(() => {
          const object = model.sample(farm);
          object[method](...args.map((arg) => (typeof arg === 'function' ? arg(farm) : arg)));
        }));
        model.thrown[method] = [...new Set(errors.filter(Boolean))];
      }
      model.writeErrors = {};
      for (const property of model.properties.filter((p) => p.writable && p.type !== 'constants')) {
        model.writeErrors[property.name] = thrownBy(() => { model.sample(farm)[property.name] = {}; });
      }
      delete model.sample;
    }
    return { exports, classes };
  } finally {
    await farm.close();
  }
}

module.exports = { readModel, CLASS_NAMES, typeOf };
