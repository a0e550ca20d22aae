'use strict';
// Run by dates.test.js under a given TZ: the record times the add-on shows to a script and
// takes from it, against the test peer. Prints one JSON line; the test judges it.

const { startPeer } = require('../peer/peerProcess.js');
const { readUser } = require('../peer/farmRecords.js');
const kq = require('./addon.js');

async function main() {
  const peer = await startPeer();
  try {
    const send = async (command) => {
      const reply = await peer.send(command);
      if (!reply.ok) throw new Error(reply.error);
      return reply;
    };
    await send({ cmd: 'clock', time: 1700000000 });
    await send({ cmd: 'globalInfo', info: { LastWOLExecute: 1688000000 } });
    await send({ cmd: 'users', users: [{ name: 'Alice', userAdded: 1700000000, lastUsed: 1688000000, uniqueID: 1 }] });

    const tcp = kq.createTCP('Dates');
    tcp.setServer('127.0.0.1', peer.port);
    const info = tcp.getGlobalInfo();
    if (!tcp.userGet()) throw new Error(tcp.errorMessage());
    const alice = tcp.users.at(0);

    const written = kq.createUserSettings();
    written.name = 'Written';
    written.userAdded = new Date(1688000000999);
    written.lastUsed = new Date(-1999);
    if (!tcp.userNew(written)) throw new Error(tcp.errorMessage());
    const sent = readUser(Buffer.from((await send({ cmd: 'last' })).request.data, 'base64').subarray(4));
    if (!tcp.jobGetInfoBasic()) throw new Error(tcp.errorMessage());
    const { clock } = (await send({ cmd: 'farm' })).farm;

    process.stdout.write(`${JSON.stringify({
      globalTime: info.time,
      lastWOLExecute: info.infoWOL.LastWOLExecute,
      userAddedMs: alice.userAdded.getTime(),
      lastUsedMs: alice.lastUsed.getTime(),
      sentUserAdded: sent.userAdded,
      sentLastUsed: sent.lastUsed,
      jobListAnswerTime: clock,
      jobListServerTimeMs: tcp.lastUpdateJobs_ServerTime().getTime(),
    })}\n`);
  } finally {
    await peer.stop();
  }
}

main().catch((error) => {
  process.stderr.write(`${error.stack}\n`);
  process.exit(1);
});
