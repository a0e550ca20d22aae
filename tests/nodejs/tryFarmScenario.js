'use strict';
// Run by tryFarm.test.js as `node tryFarmScenario.js <port>` with KQ_ROOT naming the try
// farm's installation: a script as an administrator writes it, which reads every job (the
// min info and the full record of each), pauses a project, raises a job's priority and
// checks both in the next job list, then tries what a user without the rights may not do
// and resets a job. Prints one JSON line with what it saw.

const kq = require('./addon.js');

const port = Number(process.argv[2]);
const { _logMessage: log, _Status } = kq.createKQJob();
const statusName = Object.fromEntries(Object.entries(_Status).filter(([name]) => name !== 'properties')
  .map(([name, value]) => [value, name]));
const { ClientCommand, ClientStatusList } = kq.kqGlobal();
const seen = {};

function connect(user) {
  const tcp = kq.createTCP('TryFarmScript');
  if (!tcp.setServer(tcp.getKQServer(), port)) throw new Error(tcp.errorMessage());
  tcp.setLogin(user, 'render');
  return tcp;
}

// Each job of the list as "status bits, priority, disabled, rendering, status value": the
// bits from its min info, the rest from its full record, both from one answer that asked
// for the job.
function jobsOf(tcp) {
  tcp.jobSetFilter('');
  if (!tcp.jobGetInfoBasic()) throw new Error(tcp.errorMessage());
  const ids = [];
  for (let i = 0; i < tcp.jobs.getMaxJobs(); i++) ids.push(tcp.jobs.getJobMinInfo_queue(i).ID);
  const shown = {};
  for (const id of ids) {
    if (!tcp.jobGetInfoSend(id)) throw new Error(tcp.errorMessage());
    const info = tcp.jobs.getJobMinInfo(id);
    const flags = ['isIdle', 'isRendering', 'isDisabled', 'isWaitFor', 'isFinished'].filter((flag) => info[flag]);
    const { priority, disabled, isRendering, status } = tcp.jobs.getJobSend(id);
    shown[id.toUint64Str()] = `${flags.join(',')} ${priority} ${disabled} ${isRendering} ${statusName[status]}`;
  }
  return shown;
}

const ada = connect('ada');
const ben = connect('ben');
const idOf = (text) => kq.kqUint64(Number(BigInt(text) & 0xffffffffn), Number(BigInt(text) >> 32n));

seen.atStart = jobsOf(ada);

// Pause the project Teaser and raise the priority of its first job.
ada.jobSetFilter('', 'Teaser');
if (!ada.jobGetInfoBasic()) throw new Error(ada.errorMessage());
const teaser = [];
for (let i = 0; i < ada.jobs.getMaxJobsFiltered(); i++) teaser.push(ada.jobs.getJobMinInfo_filterQueue(i).ID);
seen.teaser = teaser.map((id) => id.toUint64Str());
seen.paused = ada.jobSendCommand(teaser, log.lDisable, 0);
const job = kq.createKQJob();
const [values, flags] = [job.getClass_SettingsOnly(), job.getClass_SettingsOnly()];
values.priority = 90;
flags.priority = 1;
seen.raised = ada.jobModify([teaser[0]], values, flags);
seen.afterPause = jobsOf(ada);

// Ben may resume his own job, not Ada's.
seen.benResumesAda = [ben.jobSendCommand([idOf('4294967301')], log.lEnable, 0), ben.errorMessage()];
seen.benResumesHis = ben.jobSendCommand([idOf('4294967302')], log.lEnable, 0);
seen.adaDeletesForest = ada.jobSendCommand([idOf('4294967303')], log.lDelete, 0);
seen.afterBen = jobsOf(ada);
seen.benResetsHis = ben.jobSendCommand([idOf('4294967302')], log.lReset, 0);
seen.afterReset = jobsOf(ada)[4294967302];

// Disabling a client: an administrator's work.
seen.benDisables = [ben.clientSendCommand([1], ClientCommand.cDisable), ben.errorMessage()];
seen.adaDisables = ada.clientSendCommand([1], ClientCommand.cDisable);
if (!ada.clientGetList()) throw new Error(ada.errorMessage());
seen.clientStates = [0, 1].map((i) => ada.clients.at(i).jobThread(0).clientStatus);
seen.disabledState = ClientStatusList.sDisabled;

// Ben may change his own record, but not make himself an administrator.
if (!ben.userGet('Ben')) throw new Error(ben.errorMessage());
const record = ben.users.at(0);
record.emailAddress = 'ben@elsewhere.test';
seen.benChangesHisMail = ben.userModify(record);
record.isAdmin = true;
seen.benMakesHimselfAdmin = [ben.userModify(record), ben.errorMessage()];
if (!ada.userGet('Ben')) throw new Error(ada.errorMessage());
seen.benAfter = [ada.users.at(0).emailAddress, ada.users.at(0).isAdmin];

console.log(JSON.stringify(seen));
