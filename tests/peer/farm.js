'use strict';
// The farm the peer serves: a clock, the global information, users, clients and the job queue
// with a change time per job. Tests script it through control commands between requests; the
// request handlers (handlers.js) answer from it and record what the requests asked for.

const {
  globalInfoRecord, userModifyBlock, readUser, userListAnswer, clientMultiAnswer, jobListAnswer,
} = require('./farmRecords.js');

const START_TIME = 1700000000;
const lower = (text) => String(text ?? '').toLowerCase();

// Status bits of a job (the job list's filter bits) and states of a client's slot.
const JOB = { idle: 1, rendering: 2, disabled: 4, waitFor: 8, finished: 16 };
const SLOT = { free: 1, disabled: 2 };

// Job status values (kqJob's _Status): the phases in which clients work on a job (its
// scripts, preview and main render), those in which it waits for other jobs, and the ones
// the farm's states imply.
const WORKING_PHASES = new Set([60, 80, 90, 120, 140, 180]);
const WAITING_PHASES = new Set([40, 110]);
const PHASE = { none: 0, waitForJobs: 40, mainRender: 120, finished: 200 };

// What every record of a job says of its state, all from its status bits, so that the min
// info and the full record agree whatever changed the job: the full record's `disabled` and
// `isRendering`, and its status value: sFinished for a finished job; for a rendering one the
// job's own value when that is a working phase, else sMainRender; for a waiting one the job's
// own value when that is a waiting phase, else sWaitForJobs; for any other the job's own value
// unless that is a working, waiting or finished phase, then sNone.
function recordedState(job) {
  const flags = job.statusFlags ?? JOB.idle;
  const own = job.status ?? PHASE.none;
  let status = own;
  if (flags & JOB.finished) status = PHASE.finished;
  else if (flags & JOB.rendering) status = WORKING_PHASES.has(own) ? own : PHASE.mainRender;
  else if (flags & JOB.waitFor) status = WAITING_PHASES.has(own) ? own : PHASE.waitForJobs;
  else if (WORKING_PHASES.has(own) || WAITING_PHASES.has(own) || own === PHASE.finished) status = PHASE.none;
  return { ...job, statusFlags: flags, disabled: (flags & JOB.disabled) !== 0, isRendering: (flags & JOB.rendering) !== 0, status };
}

// Jobs the queue does not hold, for answers that bring records of them: IDs from here on.
const UNLISTED_FROM = 0x7000000000000000n;

// Job commands, by the job-log entry that names them; the farm takes every other command and
// changes nothing. Each gives the job's changes, or null to delete it. A job that stops
// rendering, or comes back, is idle, or waits again when its own status is a waiting phase.
const idleOrWaiting = (job) => (WAITING_PHASES.has(job.status) ? JOB.waitFor : JOB.idle);
const finishedOrIdle = (job) => (job.framesTotal && job.framesDone >= job.framesTotal ? JOB.finished : idleOrWaiting(job));
const JOB_COMMANDS = new Map([
  [2, (job) => ({ statusFlags: (job.statusFlags ?? JOB.idle) === JOB.disabled ? finishedOrIdle(job) : job.statusFlags })],
  [3, () => ({ statusFlags: JOB.disabled })],
  [4, () => ({ statusFlags: JOB.disabled })],
  [7, () => null],
  [8, (job) => ({ statusFlags: job.statusFlags === JOB.rendering ? idleOrWaiting(job) : job.statusFlags })],
  [10, (job) => ({ framesDone: 0, statusFlags: job.statusFlags === JOB.disabled ? JOB.disabled : idleOrWaiting(job) })],
  [11, () => null],
]);

// Client commands, by their KQGlobal.ClientCommand value: the state they give a slot, from
// the state it has. The farm takes every other command and changes nothing.
const CLIENT_COMMANDS = new Map([
  [2, (status) => (status === SLOT.disabled ? SLOT.free : status)],
  [3, () => SLOT.disabled],
  [15, () => SLOT.disabled],
  [34, () => SLOT.disabled],
]);

// Settings a change (JobSettingSend) gives fields of the job itself; the others are kept
// in the job's `settings` and written into its records.
const SETTINGS_OF_THE_JOB = {
  priority: 'priority', userName: 'user', companyProjectName: 'project', seqStart: 'seqStart', seqEnd: 'seqEnd',
  seqStep: 'seqStep',
};

// The answer to a command on items: code 1 when the farm carried it out on all of them, else
// 14 with the counts ("does not have the rights to execute the command on all items").
const itemsAnswer = (done, refused) => ({ status: refused ? { code: 14, itemsDone: done, itemsRefused: refused } : { code: 1 } });
const NO_RIGHTS = { status: { code: 13 } };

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
    // The last job-list request, the server time of the last job-list answer sent, and an
    // answer built ahead for the request that repeats the one and asks since the other
    // (prepareJobListAnswer).
    this.lastJobListRequest = null;
    this.lastJobListTime = null;
    this.preparedJobList = null;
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

  // --- rights ---------------------------------------------------------------------------------

  // The farm user that a request's login user is (by name or login name, any letter case);
  // null for a login the farm does not list, for which nothing is checked (tests send
  // requests without one).
  userOf(login) {
    if (!login) return null;
    return this.users.find((user) => lower(user.name) === lower(login) || lower(user.loginUser) === lower(login)) ?? null;
  }

  // Administrators may change anything; other users their own jobs and their own record.
  static mayChangeJob(user, job) { return !user || user.isAdmin || lower(job.user) === lower(user.name); }

  // --- requests that change the farm -----------------------------------------------------------

  // A job command on the listed jobs the farm holds: each that the user may change is changed
  // (or deleted) and stamped changed.
  jobCommand({ ids, command }, login) {
    const change = JOB_COMMANDS.get(command);
    return this.changeEachJob(ids, login, (id, job) => {
      if (!change) return;
      const changes = change(job);
      if (changes) this.changeJob(id, changes);
      else this.removeJob(id);
    });
  }

  // A settings change on the listed jobs the farm holds: the flagged fields, options and
  // parameters, on each job that the user may change.
  jobSettings({ ids, changed, newValues, changedOptions, changedParams }, login) {
    return this.changeEachJob(ids, login, (id, job) => {
      const changes = {};
      const settings = { fields: { ...job.settings?.fields }, options: { ...job.settings?.options },
        params: { ...job.settings?.params } };
      for (const name of changed) {
        if (SETTINGS_OF_THE_JOB[name]) changes[SETTINGS_OF_THE_JOB[name]] = newValues[name];
        else settings.fields[name] = newValues[name];
      }
      for (const i of changedOptions) settings.options[i] = newValues.options[i];
      for (const i of changedParams) settings.params[i] = newValues.params[i];
      this.changeJob(id, { ...changes, settings });
    });
  }

  // Calls change(id, job) for each listed job the farm holds that the user may change; the
  // answer counts those and the refused ones.
  changeEachJob(ids, login, change) {
    const user = this.userOf(login);
    let done = 0;
    let refused = 0;
    for (const id of new Set(ids)) {
      const job = this.job(id);
      if (!job) continue;
      if (!Farm.mayChangeJob(user, job)) {
        refused++;
        continue;
      }
      done++;
      change(id, job);
    }
    return itemsAnswer(done, refused);
  }

  // A client command on the marked positions of the client list: administrators only.
  clientCommand({ marked, command }, login) {
    this.markedSlots = marked;
    const user = this.userOf(login);
    const entries = marked.map((position) => this.clientAt(position)).filter(Boolean);
    if (user && !user.isAdmin) return itemsAnswer(0, entries.length);
    const next = CLIENT_COMMANDS.get(command);
    for (const entry of next ? entries : []) {
      if (!entry.slots) entry.status = next(entry.status ?? SLOT.free);
      for (const slot of entry.slots ?? []) slot.status = next(slot.status ?? SLOT.free);
    }
    return itemsAnswer(entries.length, 0);
  }

  // The client or connector at a position of the client list.
  clientAt(position) {
    const code = this.clientOrder()[position];
    if (code === undefined) return undefined;
    return code >= 10000 ? this.connectors[code - 10000] : this.clients[code];
  }

  clientOrder() {
    return this.order ?? [...this.clients.map((_, k) => k), ...this.connectors.map((_, k) => 10000 + k)];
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
      jobs: this.jobs.map(({ id, changed, priority, statusFlags, framesDone }) =>
        ({ id, changed, priority, statusFlags, framesDone })),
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
  // A user who is not an administrator may change only their own record, and not whether
  // they are one (answer code 13).
  userModifyAnswer(block, isNew, login) {
    const user = readUser(block.subarray(4));
    const asker = this.userOf(login);
    if (asker && !asker.isAdmin && (isNew || user.uniqueID !== asker.uniqueID || user.isAdmin)) return NO_RIGHTS;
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
    const order = this.clientOrder();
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

  // The answer to a job-list request: the one built ahead for it, else one built now.
  jobListAnswerFor(request) {
    const prepared = this.preparedJobList;
    this.preparedJobList = null;
    this.lastJobListRequest = request;
    if (prepared) {
      const differs = Object.keys(request).filter((field) => request[field] !== prepared.request[field]);
      if (differs.length) throw new Error(`the job-list answer built ahead was for another request (${differs.join(', ')})`);
      if (prepared.clock !== this.clock) throw new Error('the farm changed after the job-list answer was built ahead');
    }
    const answer = prepared?.answer ?? this.jobListAnswer(request);
    this.lastJobListTime = answer.serverTime;
    return answer;
  }

  // Builds now the answer to a job-list request that repeats the last one, asking for what
  // changed since the last answer sent (what a client that took it asks next), so that the
  // request is answered at once however long a big answer takes to build.
  prepareJobListAnswer() {
    if (!this.lastJobListRequest) throw new Error('an answer is built ahead for a repeated job-list request: none came yet');
    const request = { ...this.lastJobListRequest, lastUpdate: this.lastJobListTime };
    const answer = this.jobListAnswer(request);
    this.preparedJobList = { request, answer, clock: this.clock };
    return answer;
  }

  // Min info of every job in queue order; records of the one job asked for, else of the jobs
  // that pass the filter and changed since the request's time, in the class asked for (a
  // scripted jobListAnswer command may change class, counts, add records of jobs the queue
  // does not hold, or cut the stream short).
  jobListAnswer(request) {
    const once = this.nextJobListAnswer ?? {};
    this.nextJobListAnswer = null;
    const serverTime = this.tick();
    const records = request.jobID !== '0'
      ? this.jobs.filter((job) => job.id === request.jobID)
      : this.jobs.filter((job) => job.changed >= request.lastUpdate && Farm.passesFilter(job, request));
    for (let k = 0; k < (once.unlistedRecords ?? 0); k++) {
      records.push({ id: String(UNLISTED_FROM + BigInt(k)), sceneName: `unlisted${k}` });
    }
    const dataClass = once.dataClass ?? request.dataClass;
    let bytes = jobListAnswer({
      serverTime, jobs: this.jobs.map(recordedState), records: records.map(recordedState), dataClass,
      count: once.count, jobCount: once.jobCount,
    });
    if (once.cutAt !== undefined) bytes = bytes.subarray(0, once.cutAt);
    return { dataType: 26, bytes, crcOver: 'wire', serverTime };
  }
}

module.exports = { Farm, START_TIME };
