'use strict';
// The job list as scripts see it through the TCP property `jobs`, against the farm-server
// test peer (in a child process): walking it in queue order and filtered, a job's data at
// each depth the list holds, views while the list is updated, and job changes sent with
// jobModify as the peer read them from the record's bytes.

const { describe, it, before, after, beforeEach } = require('node:test');
const assert = require('node:assert/strict');
const { startFarm, localOffsetSeconds, whileFetching, kq } = require('./farmPeer.js');

const JOBS = [
  { id: '4294967301', user: 'Ada', project: 'Teaser', renderApp: 'Maya', statusFlags: 2, queueID: 0,
    sceneName: 'shot010_light.mb', camera: 'cam_A', seqStart: 1, seqEnd: 100, seqStep: 2, priority: 60,
    submitMachine: 'ws01', infoTotalSend: 4 },
  { id: '4294967302', user: 'Ben', project: 'Teaser', renderApp: 'Nuke', statusFlags: 16, queueID: 1,
    sceneName: 'shot020_comp.nk' },
  { id: '7', user: 'ada', project: 'Forest', renderApp: 'Maya', statusFlags: 4, queueID: 2, sceneName: 'forest.mb' },
  { id: '18446744073709551615', user: 'Cleo', project: 'Forest', renderApp: 'Houdini', statusFlags: 1, queueID: 3,
    sceneName: 'sim.hip' },
];
const [ADA, BEN, FOREST, CLEO] = JOBS.map((job) => job.id);

function idOf(text) {
  const value = BigInt(text);
  return kq.kqUint64(Number(value & 0xFFFFFFFFn), Number(value >> 32n));
}

const { isIdle, isRendering, isDisabled, isFinished } = kq._filterIDs;
const kinds = kq._dataIDs;
const stale = (className) => ({
  name: 'Error', message: `this ${className} is stale: the job list was fetched again since; take it anew`,
});

let farm;
before(async () => { farm = await startFarm(); });
after(() => farm.stop());
beforeEach(() => farm.reset());

async function listedFarm(password = '') {
  for (const job of JOBS) await farm.command({ cmd: 'addJob', job });
  await farm.command({ cmd: 'config', password });
  const tcp = farm.connect();
  tcp.setLogin('ada', password);
  assert.equal(tcp.jobGetInfoBasic(), true, tcp.errorMessage());
  return tcp;
}

// The IDs of the entries at every position, in the whole queue or in the filtered order.
function walk(jobs, filtered) {
  const count = filtered ? jobs.getMaxJobsFiltered() : jobs.getMaxJobs();
  const ids = [];
  for (let i = 0; i < count; i++) {
    ids.push((filtered ? jobs.getJobMinInfo_filterQueue(i) : jobs.getJobMinInfo_queue(i)).ID.toUint64Str());
  }
  return ids;
}

describe('JobList', () => {
  it('of a connection that never fetched the list is empty and hands out the spare records', () => {
    const jobs = kq.createTCP().jobs;
    assert.equal(jobs.constructor.name, 'JobList');
    assert.deepEqual(Object.getOwnPropertyNames(jobs.constructor.prototype).filter((n) => n !== 'constructor'), [
      'getMaxJobs', 'getJobDataType', 'getJobMinInfo', 'getJobBasic', 'getJobSend', 'getJobUpdatedTime',
      'getJobMinInfo_queue', 'getMaxJobsFiltered', 'getJobMinInfo_filterQueue']);
    assert.deepEqual([jobs.getMaxJobs(), jobs.getMaxJobsFiltered(), jobs.getJobMinInfo_queue(0),
      jobs.getJobMinInfo_filterQueue(0), jobs.getJobDataType(idOf(ADA))], [0, 0, undefined, undefined, kinds.jlNone]);
    const spare = jobs.getJobSend(idOf(ADA));
    assert.deepEqual([spare.constructor.name, spare.ID.toUint64Str(), spare.userName, spare.customSeqName,
      spare.priority, spare.seqStart, spare.framesTotal, spare.lastFrameDone],
    ['JobSend', '0', 'none', '<auto>', 50, 1, 1, -1]);
    assert.equal(Object.keys(spare).length, 105);
    assert.equal(jobs.getJobMinInfo(idOf(ADA)).ID.toUint64Str(), '0');
    assert.equal(jobs.getJobUpdatedTime(idOf(ADA)).getTime(), localOffsetSeconds() * 1000);
  });

  it('walks the queue in order, and the filtered order of every filter', async () => {
    const tcp = await listedFarm();
    const { jobs } = tcp;
    assert.deepEqual(walk(jobs), JOBS.map((job) => job.id));
    assert.deepEqual(walk(jobs, true), JOBS.map((job) => job.id));
    const entry = jobs.getJobMinInfo_queue(0);
    assert.deepEqual([entry.userName, entry.companyProjectName, entry.rendererName, entry.isRendering,
      entry.queueIDAtServer], ['Ada', 'Teaser', 'Maya', true, 0]);
    const cases = [
      [['ADA'], [ADA, FOREST]],
      [['', 'forest'], [FOREST, CLEO]],
      [['', '', 'maya'], [ADA, FOREST]],
      [['', '', '', 'SHOT'], [ADA, BEN]],
      [['', '', '', '', isFinished | isDisabled], [BEN, FOREST]],
      [['', '', '', '', isIdle | isRendering], [ADA, CLEO]],
      [['ada', 'teaser', '', '', kq._filterIDs.isAll], [ADA]],
      [['', '', '', '', 0], []],
    ];
    for (const [filter, listed] of cases) {
      tcp.jobSetFilter(...filter);
      assert.deepEqual(walk(jobs, true), listed, JSON.stringify(filter));
      assert.equal(jobs.getJobMinInfo_filterQueue(listed.length), undefined);
      assert.deepEqual(walk(jobs), JOBS.map((job) => job.id), 'the queue stays whole');
    }
    for (const position of [-1, 4, 2 ** 31 - 1]) assert.equal(jobs.getJobMinInfo_queue(position), undefined);
  });

  it('gives a job\'s data at the depth the list holds it, and the spare records beyond', async () => {
    await farm.command({ cmd: 'clock', time: 1700000000 });
    const tcp = await listedFarm();
    const { jobs } = tcp;
    const ada = idOf(ADA);
    assert.equal(jobs.getJobDataType(ada), kinds.jlBasic);
    assert.deepEqual([jobs.getJobBasic(ada).sceneName, jobs.getJobBasic(ada).camera], ['shot010_light.mb', 'cam_A']);
    assert.deepEqual([jobs.getJobSend(ada).ID.toUint64Str(), jobs.getJobSend(ada).sceneName], ['0', ''],
      'basics only: the spare record');

    assert.equal(tcp.jobGetInfoSend(ada), true);
    const { clock } = await farm.farmState();
    assert.equal(jobs.getJobDataType(ada), 4, 'a full record is kind 4');
    const job = jobs.getJobSend(ada);
    assert.deepEqual([job.ID.toUint64Str(), job.sceneName, job.userName, job.companyProjectName, job.priority,
      job.submitMachine, job.infoTotalSend, job.seqStart, job.seqEnd, job.seqStep],
    [ADA, 'shot010_light.mb', 'Ada', 'Teaser', 60, 'ws01', 4, 1, 100, 2]);
    assert.equal(jobs.getJobUpdatedTime(ada).getTime(), (clock + localOffsetSeconds()) * 1000);
    assert.equal(jobs.getJobBasic(ada).sceneName, 'shot010_light.mb', 'the basics of a full record');

    await farm.command({ cmd: 'addJob', job: { id: '99', user: 'Dora' } });
    await farm.command({ cmd: 'jobListAnswer', dataClass: 0 });
    assert.equal(tcp.jobGetInfoBasic(), true);
    assert.deepEqual([jobs.getJobDataType(idOf('99')), jobs.getJobDataType(idOf('98'))],
      [kinds.jlMinInfo, kinds.jlNone]);
    assert.equal(jobs.getJobMinInfo(idOf('99')).userName, 'Dora');
    assert.equal(jobs.getJobUpdatedTime(idOf('99')).getTime(), localOffsetSeconds() * 1000);
  });

  it('refuses wrong arguments with their texts; an object without a list says so', async () => {
    const tcp = await listedFarm();
    const { jobs } = tcp;
    const jobId = [Error, 'getJobBasic expects Object (jobId)'];
    const notJobId = [TypeError, 'argument is not a kqUint64!'];
    const cases = [
      ['getJobSend', [7], [Error, 'getJobSend expects Object (jobId)']], ['getJobSend', [{}], notJobId],
      ['getJobBasic', [7], jobId], ['getJobBasic', [tcp], notJobId], ['getJobDataType', [], jobId],
      ['getJobDataType', [kq.createUserSettings()], notJobId], ['getJobMinInfo', ['7'], jobId],
      ['getJobMinInfo', [[]], notJobId], ['getJobUpdatedTime', [null], jobId], ['getJobUpdatedTime', [{}], notJobId],
      ['getJobMinInfo_queue', [1.5], [Error, 'getJobMinInfo_queue expects Int32 (queueID)']],
      ['getJobMinInfo_queue', ['0'], [Error, 'getJobMinInfo_queue expects Int32 (queueID)']],
      ['getJobMinInfo_filterQueue', [], [Error, 'getJobMinInfo_filterQueue expects Int32 (queueID)']],
    ];
    for (const [method, args, [type, message]] of cases) {
      assert.throws(() => jobs[method](...args), (e) => e.constructor === type && e.message === message, method);
    }
    for (const empty of [new jobs.constructor(), jobs.constructor()]) {
      assert.throws(() => empty.getMaxJobs(), { name: 'Error', message: 'this JobList has no job list' });
      assert.throws(() => empty.getJobSend(idOf(ADA)), { name: 'Error', message: 'this JobList has no job list' });
    }
    for (const stranger of [tcp, tcp.users, {}, undefined]) {
      assert.throws(() => jobs.constructor.prototype.getMaxJobs.call(stranger), TypeError);
    }
  });
});

describe('views while the list is updated', () => {
  it('writes stay in the list; a filter change leaves the views; a new answer makes every view refuse', async () => {
    const tcp = await listedFarm();
    const { jobs } = tcp;
    assert.equal(tcp.jobGetInfoSend(idOf(ADA)), true);
    const job = jobs.getJobSend(idOf(ADA));
    const app = job.renderApp;
    const basics = jobs.getJobBasic(idOf(FOREST));
    const entry = jobs.getJobMinInfo_queue(3);
    const leaving = jobs.getJobBasic(idOf(CLEO));
    job.priority = 99;
    job.clientAssigned_Set(12, 1);
    assert.deepEqual([jobs.getJobSend(idOf(ADA)).priority, jobs.getJobSend(idOf(ADA)).clientAssigned(12)], [99, true]);
    tcp.jobSetFilter('nobody');
    assert.deepEqual([job.priority, basics.sceneName, entry.userName, leaving.sceneName, app.name],
      [99, 'forest.mb', 'Cleo', 'sim.hip', '']);

    await farm.command({ cmd: 'removeJob', id: CLEO });
    tcp.jobSetFilter('');
    assert.equal(tcp.jobGetInfoBasic(), true);
    for (const [view, className] of [[job, 'JobSend'], [basics, 'JobBasics'], [entry, 'JobMinInfo'],
      [leaving, 'JobBasics'], [app, 'RenderAppBasic']]) {
      const [property] = Object.keys(view);
      assert.throws(() => view[property], stale(className), `${className}.${property}`);
    }
    assert.throws(() => { job.priority = 1; }, stale('JobSend'));
    assert.throws(() => job.jobNumber2fileNumber(1), stale('JobSend'));
    assert.throws(() => job.kqOption(0), stale('JobSend'));
    assert.throws(() => leaving.IDstr(), stale('JobBasics'));

    // The JobList itself follows the list; new views read what the answer brought.
    assert.deepEqual(walk(jobs), [ADA, BEN, FOREST]);
    assert.equal(jobs.getJobDataType(idOf(CLEO)), kinds.jlNone);
    assert.equal(jobs.getJobBasic(idOf(FOREST)).sceneName, 'forest.mb');
  });

  it('gives views made while a script fetches the list anew that refuse to be read', async () => {
    const tcp = await listedFarm();
    const { jobs } = tcp;
    for (const [take, className] of [[() => jobs.getJobMinInfo_queue(0), 'JobMinInfo'],
      [() => jobs.getJobSend(idOf(ADA)), 'JobSend']]) {
      const view = whileFetching(tcp, 'jobGetInfoBasic', take);
      assert.throws(() => view[Object.keys(view)[0]], stale(className), className);
    }
  });
});

describe('jobModify', () => {
  const kqJob = kq.createKQJob();
  const { kqoLittleJob } = kqJob._kqOptions;
  const { kqpMaxCrashes } = kqJob._kqParam;

  function change() {
    const settings = kqJob.getClass_SettingsOnly();
    Object.assign(settings, { priority: 80, userName: 'Dora', companyProjectName: 'Finale', seqStart: 5, seqEnd: 50,
      seqStep: 5, customSeqName: 'sq1', notifyFinishWhen: 3, timeToEnable: new Date(1700000000000) });
    settings.kqOption_Set(kqoLittleJob, true);
    settings.kqParam_Set(kqpMaxCrashes, 12);
    const flags = kqJob.getClass_SettingsOnly();
    Object.assign(flags, { priority: 1, userName: 'x', companyProjectName: 'x', seqStart: 1 });
    flags.kqOption_Set(kqoLittleJob, true);
    flags.kqParam_Set(kqpMaxCrashes, 1);
    return [settings, flags];
  }

  it('sends the IDs once each in order and both records, which the peer reads at their offsets', async () => {
    const tcp = await listedFarm('secret');
    assert.equal(tcp.jobGetInfoSend(idOf(ADA)), true);
    const [settings, flags] = change();
    const before = await farm.requestCount();
    assert.equal(tcp.jobModify([idOf(ADA), idOf(FOREST), idOf(ADA), idOf(FOREST)], settings, flags), true,
      tcp.errorMessage());
    assert.equal(await farm.requestCount(), before + 1);
    const { decoded, problems, header } = await farm.last();
    assert.deepEqual([problems, header.dataTypeName, header.scrambled], [[], 'JobSettingSend', 1]);
    assert.deepEqual([decoded.version, decoded.word2, decoded.word6, decoded.count, decoded.ids, decoded.unusedZero],
      [0x0905, 1, 0xFFFF, 2, [ADA, FOREST], true]);
    const sent = decoded.newValues;
    assert.deepEqual([sent.priority, sent.userName, sent.companyProjectName, sent.seqStart, sent.seqEnd, sent.seqStep,
      sent.customSeqName, sent.notifyFinishWhen, sent.timeToEnable, sent.options[kqoLittleJob],
      sent.params[kqpMaxCrashes], sent.customDataCount],
    [80, 'Dora', 'Finale', 5, 50, 5, 'sq1', 3, 1700000000, 1, 12, 0]);
    assert.deepEqual([decoded.changed, decoded.changedOptions, decoded.changedParams],
      [['seqStart', 'userName', 'companyProjectName', 'priority'], [kqoLittleJob], [kqpMaxCrashes]]);

    // The local list takes the change: the full record by its flags, a job held as basics not.
    const job = tcp.jobs.getJobSend(idOf(ADA));
    assert.deepEqual([job.priority, job.userName, job.companyProjectName, job.seqStart, job.seqEnd, job.seqStep,
      job.kqOption(kqoLittleJob), job.kqParam(kqpMaxCrashes), job.customSeqName, job.framesTotalNonMulti],
    [80, 'Dora', 'Finale', 5, 100, 2, true, 12, '', 48]);
    assert.equal(tcp.jobs.getJobBasic(idOf(FOREST)).seqStart, 1);

    // The server took it too: the next list shows the jobs' new owner and project.
    assert.equal(tcp.jobGetInfoBasic(), true);
    const changed = tcp.jobs.getJobMinInfo(idOf(FOREST));
    assert.deepEqual([changed.userName, changed.companyProjectName], ['Dora', 'Finale']);
    assert.equal(tcp.jobs.getJobMinInfo(idOf(BEN)).userName, 'Ben');
  });

  it('refuses wrong arguments before anything is sent; a refusal of the server leaves the list', async () => {
    const tcp = await listedFarm();
    assert.equal(tcp.jobGetInfoSend(idOf(ADA)), true);
    const [settings, flags] = change();
    const expects = [Error, 'jobModify expects Array, Object, Object (job id, SettingsOnly(settings), '
      + 'SettingsOnly(changeFlags))'];
    const notSettings = [TypeError, 'jobModify expects a SettingsOnly (settings), and a SettingsOnly (changeFlags) '
      + 'as 2nd and 3d arguments'];
    const notIds = [TypeError, 'array contains object different from kqUint64'];
    const id = idOf(ADA);
    const cases = [
      [[[id], settings], expects], [[id, settings, flags], expects], [[[id], settings, 'flags'], expects],
      [[{ length: 1 }, settings, flags], expects], [[[id], settings, {}], notSettings],
      [[[id], kqJob.getClass_JobBasics(), flags], notSettings],
      [[[id], settings, kq.createUserSettings()], notSettings],
      [[[id, 5], settings, flags], notIds], [[[{ lower: 1, upper: 0 }], settings, flags], notIds],
    ];
    const before = await farm.requestCount();
    for (const [args, [type, message]] of cases) {
      assert.throws(() => tcp.jobModify(...args), (e) => e.constructor === type && e.message === message,
        args.map(String).join(', '));
    }
    assert.equal(await farm.requestCount(), before);

    await farm.queue({ forType: 5, status: { code: 3 } });
    assert.equal(tcp.jobModify([id], settings, flags), false);
    assert.equal(typeof tcp.errorMessage(), 'string');
    assert.equal(tcp.jobs.getJobSend(id).priority, 60);
  });
});
