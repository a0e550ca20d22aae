'use strict';
// A farm to try scripts against: the farm-server test peer serving the demo's small farm
// (users, clients, jobs) on the farm's port, and an installation folder for KQ_ROOT whose
// globalconfig.ini names the peer and whose statistics folder holds a few statistics files.
// The farm carries out what scripts send (job commands and changes, client commands, user
// changes) and refuses what a user without the rights sends. Runs until Ctrl-C.
//   node scripts/tryFarm.js [--port N (default 7773; 0 for any free port)]
//                           [--root folder (default build/try-farm)]

const path = require('node:path');
const { FARM_PORT, LOGIN, startDemoFarm, writeInstallation } = require('./demoFarm.js');

function option(name, fallback) {
  const at = process.argv.indexOf(name);
  return at < 0 ? fallback : process.argv[at + 1];
}

async function main() {
  const port = Number(option('--port', FARM_PORT));
  if (!Number.isInteger(port) || port < 0 || port > 65535) throw new Error(`--port takes 0 to 65535, not ${port}`);
  const root = path.resolve(option('--root', path.join(__dirname, '..', 'build', 'try-farm')));
  const peer = await startDemoFarm({ port });
  writeInstallation(root, { port: peer.port });
  console.log(`farm-server test peer on 127.0.0.1:${peer.port}, login ${LOGIN.user} / ${LOGIN.password}`);
  console.log(`installation (KQ_ROOT): ${root}`);
  console.log('Ctrl-C ends it.');
  const stop = () => peer.stop().then(() => process.exit(0));
  process.once('SIGINT', stop);
  process.once('SIGTERM', stop);
}

main().catch((error) => {
  console.error(`tryFarm: ${error.message}`);
  process.exit(1);
});
