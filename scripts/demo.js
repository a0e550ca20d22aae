'use strict';
// The main job on its embedded default: a script that talks to a farm server through the
// add-on, as a farm administrator's script would. The farm server here is the test peer,
// started as a child process with a small built-in farm (users, clients, jobs).
//   node scripts/demo.js [build folder, default build/release]

const path = require('node:path');
const { startPeer } = require('../tests/peer/peerProcess.js');

const binaryDir = path.resolve(process.argv[2] || path.join(__dirname, '..', 'build', 'release'));
const kq = require(path.join(binaryDir, 'nodejs', 'nodeJsKQ.node'));

const PASSWORD = 'render';
const FARM = [
  { cmd: 'config', password: PASSWORD },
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
    clients: [{ name: 'Render01', version: '8.0.03', cpu: 35, threads: 16 }, { name: 'Render02', version: '8.0.03' }],
  },
  { cmd: 'addJob', job: { id: '4294967301', user: 'Ada', project: 'Teaser', sceneName: 'shot010_light.lws' } },
  { cmd: 'addJob', job: { id: '4294967302', user: 'Ben', project: 'Teaser', sceneName: 'shot020_comp.lws' } },
];

// The add-on's Dates carry the farm's local wall time counted as UTC: shown as such.
const wallTime = (date) => date.toISOString().replace('T', ' ').slice(0, 19);

// Prints a request's outcome; after a failure, the connection's reason.
function report(tcp, what, succeeded) {
  const reason = tcp.errorMessage() ?? 'no error text';
  console.log(`${what}: ${succeeded ? 'ok' : `FAILED (errorMessage: ${reason})`}`);
  return succeeded;
}

async function main() {
  const peer = await startPeer();
  try {
    for (const command of FARM) {
      const reply = await peer.send(command);
      if (!reply.ok) throw new Error(`the farm refused ${command.cmd}: ${reply.error}`);
    }

    const tcp = kq.createTCP('DemoScript');
    report(tcp, `setServer 127.0.0.1:${peer.port}`, tcp.setServer('127.0.0.1', peer.port));
    tcp.setLogin('ada', PASSWORD);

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

    tcp.jobSetFilter('', '', '', '', 255);
    if (report(tcp, 'jobGetInfoBasic', tcp.jobGetInfoBasic())) {
      console.log(`  job list of server time ${wallTime(tcp.lastUpdateJobs_ServerTime())}, `
        + `taken at ${wallTime(tcp.lastUpdateJobs_OurTime())}`);
    }
    report(tcp, 'jobGetInfoSend of job 4294967301', tcp.jobGetInfoSend(kq.kqUint64(5, 1)));
    report(tcp, 'clientGetList', tcp.clientGetList());
    const jobs = [kq.kqUint64(5, 1), kq.kqUint64(6, 1)];
    report(tcp, `jobSendCommand to ${jobs.map((id) => id.toUint64Str()).join(', ')}`, tcp.jobSendCommand(jobs, 3, 0));
    report(tcp, 'clientSendCommand to client 0', tcp.clientSendCommand([0], 2, 'demo'));
    report(tcp, 'clientSendCommand with no client', tcp.clientSendCommand([], 2));

    // A request the farm refuses, to show errorMessage.
    await peer.queue({ forType: 6, status: { code: 3 } });
    report(tcp, 'jobSendCommand refused by the server', tcp.jobSendCommand(jobs, 3, 0));

    console.log(tcp.connectionStats());
  } finally {
    await peer.stop();
  }
}

main().catch((error) => {
  console.error(error);
  process.exit(1);
});
