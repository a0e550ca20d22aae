'use strict';
// The main job on its embedded default: a script that talks to a farm server through the
// add-on, as a farm administrator's script would. The farm server here is the test peer,
// started as a child process with a small built-in farm (scripts/demoFarm.js).
//   node scripts/demo.js [build folder, default build/release]

const path = require('node:path');
const { LOGIN, startDemoFarm } = require('./demoFarm.js');

const binaryDir = path.resolve(process.argv[2] || path.join(__dirname, '..', 'build', 'release'));
const kq = require(path.join(binaryDir, 'nodejs', 'nodeJsKQ.node'));

// The add-on's Dates carry the farm's local wall time counted as UTC: shown as such.
const wallTime = (date) => date.toISOString().replace('T', ' ').slice(0, 19);

// The job IDs of a job list, in queue order or in the order the filter lets through.
function listed(jobs, filtered) {
  const count = filtered ? jobs.getMaxJobsFiltered() : jobs.getMaxJobs();
  return Array.from({ length: count }, (_, i) => (filtered ? jobs.getJobMinInfo_filterQueue(i)
    : jobs.getJobMinInfo_queue(i)));
}

// Prints a request's outcome; after a failure, the connection's reason.
function report(tcp, what, succeeded) {
  const reason = tcp.errorMessage() ?? 'no error text';
  console.log(`${what}: ${succeeded ? 'ok' : `FAILED (errorMessage: ${reason})`}`);
  return succeeded;
}

async function main() {
  const peer = await startDemoFarm();
  try {
    const tcp = kq.createTCP('DemoScript');
    report(tcp, `setServer 127.0.0.1:${peer.port}`, tcp.setServer('127.0.0.1', peer.port));
    tcp.setLogin(LOGIN.user, LOGIN.password);

    const info = tcp.getGlobalInfo();
    report(tcp, 'getGlobalInfo', tcp.errorMessage() === undefined);
    console.log(`  server time ${info.time}, wake-on-LAN ${JSON.stringify(info.infoWOL)}, `
      + `segments ${JSON.stringify(info.infoClientSegment)}`);

    if (report(tcp, 'userGet', tcp.userGet())) {
      const { users } = tcp;
      for (let i = 0; i < users.count(); i++) {
        const user = users.at(i);
        console.log(`  user ${user.uniqueID} ${user.name} <${user.emailAddress}> group ${user.userGroup}`
          + `${user.isAdmin ? ' (admin)' : ''}, added ${wallTime(user.userAdded)}`);
      }
    }

    const { jobs } = tcp;
    const kqJob = kq.createKQJob();
    const statusName = (value) => kqJob._Status.properties[value]?.name ?? String(value);
    const showList = (filtered) => {
      for (const entry of listed(jobs, filtered)) {
        const state = `${entry.isRendering ? ' rendering' : ''}${entry.isFinished ? ' finished' : ''}`;
        const line = `    ${entry.IDstr().padEnd(8)} ${entry.userName.padEnd(4)} ${entry.companyProjectName.padEnd(14)}`
          + `${entry.rendererName.padEnd(10)}${state}`;
        console.log(line.trimEnd());
      }
    };
    tcp.jobSetFilter('', '', '', '', kq._filterIDs.isAll);
    if (report(tcp, 'jobGetInfoBasic', tcp.jobGetInfoBasic())) {
      console.log(`  job list of server time ${wallTime(tcp.lastUpdateJobs_ServerTime())}, `
        + `taken at ${wallTime(tcp.lastUpdateJobs_OurTime())}; ${jobs.getMaxJobs()} jobs in queue order:`);
      showList(false);
      tcp.jobSetFilter('ada', '', '', '', kq._filterIDs.isRendering | kq._filterIDs.isFinished);
      console.log('  filtered to user ada, rendering or finished:');
      showList(true);
      tcp.jobSetFilter('', '', '', '', kq._filterIDs.isAll);
    }

    const id = kq.kqUint64(5, 1);
    const basics = jobs.getJobBasic(id);
    console.log(`  basics of ${basics.IDstrFull()} (data kind ${jobs.getJobDataType(id)}): ${basics.sceneName}, `
      + `camera ${basics.camera}, ${basics.imageWidth} px wide, frames ${basics.seqStart}-${basics.seqEnd}`);
    if (report(tcp, `jobGetInfoSend of job ${id.toUint64Str()}`, tcp.jobGetInfoSend(id))) {
      const job = jobs.getJobSend(id);
      console.log(`  full record (data kind ${jobs.getJobDataType(id)}): user ${job.userName}, `
        + `priority ${job.priority}, `
        + `submitted from ${job.submitMachine}, sent ${job.infoTotalSend} times, status ${statusName(job.status)}, `
        + `little job ${job.kqOption(kqJob._kqOptions.kqoLittleJob)}`);
    }

    // A change of job settings: the values, and flags that mark which of them to take.
    const settings = kqJob.getClass_SettingsOnly();
    settings.priority = 90;
    settings.companyProjectName = 'Teaser final';
    const changeFlags = kqJob.getClass_SettingsOnly();
    changeFlags.priority = 1;
    changeFlags.companyProjectName = 'x';
    if (report(tcp, `jobModify of job ${id.toUint64Str()}: priority 90, project "Teaser final"`,
      tcp.jobModify([id], settings, changeFlags))) {
      console.log(`  the local full record at once: priority ${jobs.getJobSend(id).priority}, `
        + `project ${jobs.getJobSend(id).companyProjectName}`);
      report(tcp, 'jobGetInfoBasic', tcp.jobGetInfoBasic());
      console.log('  the job list as the server now has it:');
      showList(false);
    }

    report(tcp, 'clientGetList', tcp.clientGetList());
    const commanded = [kq.kqUint64(5, 1), kq.kqUint64(6, 1)];
    // A job command is named by the log entry it leaves: lDisable pauses the jobs.
    const { lDisable } = kqJob._logMessage;
    report(tcp, `jobSendCommand lDisable to ${commanded.map((job) => job.toUint64Str()).join(', ')}`,
      tcp.jobSendCommand(commanded, lDisable, 0));
    const { ClientCommand } = kq.kqGlobal();
    report(tcp, `clientSendCommand ${ClientCommand.properties[ClientCommand.cEnable].description} to client 0`,
      tcp.clientSendCommand([0], ClientCommand.cEnable, 'demo'));
    report(tcp, 'clientSendCommand with no client', tcp.clientSendCommand([], ClientCommand.cEnable));

    // A request the farm refuses, to show errorMessage.
    await peer.queue({ forType: 6, status: { code: 3 } });
    report(tcp, 'jobSendCommand refused by the server', tcp.jobSendCommand(commanded, lDisable, 0));

    console.log(tcp.connectionStats());
  } finally {
    await peer.stop();
  }
}

main().catch((error) => {
  console.error(error);
  process.exit(1);
});
