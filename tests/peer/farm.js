'use strict';
// The farm the peer serves: a clock, the global information, users, clients and the job queue
// with a change time per job. Tests script it through control commands between requests; the
// request handlers (handlers.js) answer from it and record what the requests asked for.

const {
  globalInfoRecord, userModifyBlock, readUser, userListAnswer, clientMultiAnswer, jobListAnswer,
} = require('./farmRecords.js');

const START_TIME = 1700000000;
const lower = (text) => String(text ?? '').toLowerCase();

class Farm {
  constructor() {
    this.clock = START_TIME;
    this.globalInfo = {};
    this.fixedUsers = [{}, {}, {}];
    this.users = [];
    this.clients = [];
    this.connectors = [];
    this.order = null;
    this.jobs = [];
    this.markedSlots = null;
    this.nextJobListAnswer = null;
  }

  // Every change and every job-list answer takes the next second of the farm's clock.
  tick() { return ++this.clock; }

  job(id) { return this.jobs.find((job) => job.id === String(id)); }

  // --- control commands ----------------------------------------------------------------------

  addJob(job, at = this.jobs.length) {
    if (job?.id === undefined) throw new Error('a job needs an id');
    if (this.job(job.id)) throw new Error(`job ${job.id} is already queued`);
    this.jobs.splice(at, 0, { ...job, id: String(job.id), changed: this.tick() });
  }

  // Many jobs at the end of the queue at once, all changed at the same second; a job
  // refused refuses the whole batch.
  addJobs(jobs) {
    const known = new Set(this.jobs.map((job) => job.id));
    const added = jobs.map((job) => {
      if (job?.id === undefined) throw new Error('a job needs an id');
      const id = String(job.id);
      if (known.has(id)) throw new Error(`job ${id} is already queued`);
      known.add(id);
      return { ...job, id };
    });
    const changed = this.tick();
    for (const job of added) this.jobs.push({ ...job, changed });
  }

  changeJob(id, changes) {
    const job = this.job(id);
    if (!job) throw new Error(`no job ${id}`);
    Object.assign(job, changes, { id: job.id, changed: this.tick() });
  }

  removeJob(id) {
    const at = this.jobs.findIndex((job) => job.id === String(id));
    if (at < 0) throw new Error(`no job ${id}`);
    this.jobs.splice(at, 1);
    this.tick();
  }

  state() {
    return {
      clock: this.clock,
      markedSlots: this.markedSlots,
      jobs: this.jobs.map(({ id, changed, priority }) => ({ id, changed, priority })),
      users: this.users,
    };
  }

  // --- answers -------------------------------------------------------------------------------

  globalInfoAnswer() {
    return { dataType: 24, bytes: globalInfoRecord({ time: this.clock, ...this.globalInfo }) };
  }

  // All users for an empty name, else those of that name (any letter case). The third fixed
  // record is the user who asks.
  userListAnswer(name, askingUser) {
    const users = name ? this.users.filter((user) => lower(user.name) === lower(name)) : this.users;
    const own = this.users.find((user) => lower(user.name) === lower(askingUser)) ?? this.fixedUsers[2];
    const fixed = [this.fixedUsers[0], this.fixedUsers[1], own];
    return { dataType: 21, bytes: userListAnswer({ serverTime: this.clock, fixed, users }) };
  }

  // userNew stores a user under a new unique ID (answer byte 1; 0 when the name is taken);
  // userModify replaces the user of the same unique ID (answer byte 1; 0 when there is none).
  userModifyAnswer(block, isNew) {
    const user = readUser(block.subarray(4));
    let stored = null;
    if (isNew && !this.users.some((known) => lower(known.name) === lower(user.name))) {
      const uniqueID = Math.max(0, ...this.users.map((known) => known.uniqueID)) + 1;
      stored = { ...user, uniqueID, userAdded: this.tick() };
      this.users.push(stored);
    } else if (!isNew) {
      const at = this.users.findIndex((known) => known.uniqueID === user.uniqueID);
      if (at >= 0) stored = this.users[at] = { ...user, lastUsed: this.tick() };
    }
    const answer = userModifyBlock(block, stored ?? user);
    answer[3] = stored ? 1 : 0;
    return { dataType: 22, bytes: answer };
  }

  clientListAnswer() {
    const order = this.order
      ?? [...this.clients.map((_, k) => k), ...this.connectors.map((_, k) => 10000 + k)];
    return {
      dataType: 2,
      bytes: clientMultiAnswer({ serverTime: this.clock, clients: this.clients, connectors: this.connectors, order }),
    };
  }

  // Whether a job's record goes into an answer for this request's filter: user, project and
  // render application equal in any letter case when given, a status bit in common, and the
  // contains text in the scene name (any letter case).
  static passesFilter(job, request) {
    const equalWhenGiven = (filter, value) => !filter || lower(filter) === lower(value);
    return equalWhenGiven(request.user, job.user) && equalWhenGiven(request.project, job.project)
      && equalWhenGiven(request.renderApp, job.renderApp)
      && ((job.statusFlags ?? 1) & request.filter) !== 0
      && (!request.contains || lower(job.sceneName).includes(lower(request.contains)));
  }

  // Min info of every job in queue order; records of the one job asked for, else of the jobs
  // that pass the filter and changed since the request's time, in the class asked for (a
  // scripted jobListAnswer command may change class, counts, or cut the stream short).
  jobListAnswer(request) {
    const once = this.nextJobListAnswer ?? {};
    this.nextJobListAnswer = null;
    const serverTime = this.tick();
    const records = request.jobID !== '0'
      ? this.jobs.filter((job) => job.id === request.jobID)
      : this.jobs.filter((job) => job.changed >= request.lastUpdate && Farm.passesFilter(job, request));
    const dataClass = once.dataClass ?? request.dataClass;
    let bytes = jobListAnswer({
      serverTime, jobs: this.jobs, records, dataClass, count: once.count, jobCount: once.jobCount,
    });
    if (once.cutAt !== undefined) bytes = bytes.subarray(0, once.cutAt);
    return { dataType: 26, bytes, crcOver: 'wire' };
  }
}

module.exports = { Farm, START_TIME };
