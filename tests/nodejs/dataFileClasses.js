'use strict';
// The data-file and client-list classes as scripts see them: prototype methods and own
// properties, each in registration order, and which properties take values; and the checks
// every class must pass.

const assert = require('node:assert/strict');
const { localOffsetSeconds } = require('./recordFields.js');

const CLASSES = {
  DataFiles: {
    methods: ['_ClientGroupList', '_ClientGroup', 'getKQFolder_cfgUser', 'getKQFolder_cfgStats', 'getKQFolder_bin',
      'getKQFolder_cfgGlobal', 'getKQModuleVersion', '_dailyStats_data', '_kqsStatsSaveData', '_kqsStatsSaveDataLS',
      '_kqClientStats_data', '_frameStatJob', '_StatsRenderTime'],
    properties: [],
  },
  ClientGroupList: {
    methods: ['clientGroup', 'clientGroupSet', 'loadFromFile', 'saveToFile', 'clientGroupsMax', 'getError'],
    properties: ['count', 'settingsFileDate'],
    writable: ['count', 'settingsFileDate'],
  },
  ClientGroup: {
    methods: ['clear', 'getName', 'setName', 'getClientName', 'addClient', 'removeClient', 'removeClientbyID', 'count'],
    properties: [],
  },
  StatsRenderTime: { methods: ['getProject', 'loadFile', 'saveFile', 'getError'], properties: ['prjCount', 'lastSaved'],
    writable: ['prjCount'] },
  StatsRenderTimeProject: { methods: ['layerCount', 'getLayer'], properties: ['lastUsed', 'name'] },
  StatsRenderTimeLayer: { methods: ['timesCount', 'getFrameTime'], properties: ['jobsAdded', 'name'] },
  DailyStatsData: { methods: ['singleStats', 'singleStatsCount', 'loadFromFile', 'getError'], properties: [] },
  SingleStatDay: { methods: ['stats', 'statsCount'], properties: ['name', 'type'], writable: ['name'] },
  SingleStat: {
    methods: ['clear'],
    properties: ['avPSUsage', 'maxPSUsage', 'PSneeded', 'renderLicNeeded', 'jobsWaiting', 'jobsDisabled', 'jobsIdle',
      'jobsRendering', 'jobsDone', 'timesSended', 'timesFinished', 'avMemUsageMB', 'maxMemUsageMB', 'avFrameTime',
      'framesRendered', 'framesLeft'],
  },
  FrameStatJob: { methods: ['loadFromFile', 'getError', 'frameMax', 'frame'], properties: [] },
  FrameStat: {
    methods: ['part', 'partMax'],
    properties: ['logFileStart', 'logFileStartFrame', 'renderTime5Sec', 'frameNrJob', 'client', 'averageValue'],
  },
  FrameStatPart: { methods: [], properties: ['jobMemoryMB', 'jobCPU', 'nonJobCPU', 'renderThreads'] },
  ClientStatsData: { methods: ['days', 'daysMax', 'loadFromFile', 'getError'], properties: ['StructureID'] },
  ClientStatsDay: { methods: ['data', 'dataMax', 'dataHourly', 'dataHourlyMax'], properties: ['daySet', 'day'] },
  ClientStatsDayData: {
    methods: ['jobThread', 'jobThreadMax'], properties: ['userLoggedIn', 'cpuTotal', 'memTotal10MB'],
  },
  ClientStatsDayDataJobthread: {
    methods: ['jobIDShortStr'], properties: ['status', 'cpuRender', 'memRender10MB', 'jobIDShort'],
  },
  ClientStatsDayDataHourly: { methods: ['jobThread', 'jobThreadMax'], properties: [] },
  ClientStatsDayDataHourlyJobThread: {
    methods: [], properties: ['framesDone', 'jobCrashed', 'jobAborted', 'jobSuccessful'],
  },
  StatsSaveDataLS: {
    methods: ['loadFromFile', 'getError', 'currentLocalTime', 'day', 'dayMax', 'month', 'monthMax', 'year', 'yearMax'],
    properties: [],
  },
  StatsSaveData: {
    methods: ['day', 'dayMax', 'month', 'monthMax', 'year', 'yearMax'],
    properties: ['lastSaveDay', 'lastSaveMonth', 'lastSaveYear'],
  },
  StatsType: {
    methods: [],
    properties: ['slot_used', 'clients_needed', 'framesPer90s', 'clients_free', 'client_rendering', 'clients_disabled',
      'cpuProcess', 'cpuMachine', 'serverTemperature', 'avclientTemperature', 'jobs_unfinished', 'jobs_rendering',
      'jobs_total', 'memUsageMachine', 'memUsageProcess', 'tCPMemUsageSocket', 'tCPMemUsageData',
      'jobBufferMemUsageJobs', 'tCPMemUsageDataCompressed', 'av_frame_time', 'frames_to_do'],
  },
  ClientList: { methods: ['count', 'clientStatus', 'at'], properties: [] },
  ClientStatus: {
    methods: ['jobThread'],
    properties: ['name', 'StructureID', 'VariablesID', 'localTextureSpaceUsed', 'maxJobThreads', 'CPU_Usage',
      'GPU_Usage', 'gpuTemperature', 'isRunningAsService', 'availMemoryMB', 'loggedUser', 'noUserInteraction',
      'version', 'tempHDD'],
  },
  ClientStatusThread: {
    methods: ['hasKSOLoaded', 'isRendering', 'clientStatusAsStringSingle'],
    properties: ['jobID', 'jobSeqStart', 'jobSeqStartJobNr', 'jobSeqEnd', 'jobSeqEndJobNr', 'jobSeqStep',
      'jobSeqStepJobNr', 'jobMultiFrameID', 'jobIsPreview', 'jobStatus', 'clientStatus', 'jobCPU_Usage',
      'jobMemoryUsageMB'],
  },
};

// An object of the class: its name, its prototype's methods in order, its own properties in
// order as enumerable accessors (a setter only where the class takes values), nothing else.
function assertShape(object, className) {
  const { methods, properties, writable = [] } = CLASSES[className];
  const prototype = Object.getPrototypeOf(object);
  assert.equal(prototype.constructor.name, className);
  assert.deepEqual(Object.getOwnPropertyNames(prototype).filter((name) => name !== 'constructor'), methods, className);
  assert.deepEqual(Reflect.ownKeys(object), properties, className);
  assert.deepEqual(Object.keys(object), properties, className);
  for (const name of properties) {
    const descriptor = Object.getOwnPropertyDescriptor(object, name);
    assert.equal(typeof descriptor.get, 'function', `${className}.${name}`);
    assert.equal(descriptor.enumerable, true);
    assert.equal(typeof descriptor.set, writable.includes(name) ? 'function' : 'undefined', `${className}.${name}`);
  }
}

// Every method and property of each object, used on an object of any other class, throws
// the TypeError of a foreign receiver before it reads anything.
function assertForeignReceiversRefused(objects) {
  const foreign = (error) => error instanceof TypeError && error.message === 'Illegal invocation';
  for (const [className, object] of Object.entries(objects)) {
    const { methods, properties } = CLASSES[className];
    const prototype = Object.getPrototypeOf(object);
    for (const [otherName, other] of Object.entries(objects)) {
      if (otherName === className) continue;
      for (const method of methods) {
        assert.throws(() => prototype[method].call(other, 0, 0), foreign, `${className}.${method} on ${otherName}`);
      }
      for (const name of properties) {
        const getter = Object.getOwnPropertyDescriptor(object, name).get;
        assert.throws(() => getter.call(other), foreign, `${className}.${name} on ${otherName}`);
      }
    }
    for (const plain of [{}, Object.create(prototype)]) {
      for (const method of methods) assert.throws(() => prototype[method].call(plain, 0), foreign);
    }
  }
}

// Each call [object, method, arguments, text] throws an Error (not a subclass) with the text.
function assertRefusals(calls) {
  for (const [object, method, args, text] of calls) {
    assert.throws(() => object[method](...args), (e) => e.constructor === Error && e.message === text,
      `${object.constructor.name}.${method}(${args.map(String).join(', ')})`);
  }
}

// What scripts see of a record's time of `seconds` since 1970: a Date of its local seconds.
const recordDate = (seconds) => new Date(((seconds + localOffsetSeconds()) | 0) * 1000);

module.exports = { CLASSES, assertShape, assertForeignReceiversRefused, assertRefusals, recordDate };
