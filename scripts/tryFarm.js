'use strict';
// A farm to try scripts against: the farm-server test peer serving the demo's small farm
// (users, clients, jobs) on the farm's port, and an installation folder for KQ_ROOT whose
// globalconfig.ini names the peer and whose statistics folder holds a few statistics files.
// The farm carries out what scripts send (job commands and changes, client commands, user
// changes) and refuses what a user without the rights sends. Runs until Ctrl-C. An option
// it does not know, or a bad value, ends it with code 2 before it serves or writes anything.

const path = require('node:path');
const { parseArgs } = require('node:util');
const { FARM_PORT, LOGIN, startDemoFarm, writeInstallation } = require('./demoFarm.js');

const USAGE = `usage: node scripts/tryFarm.js [--port N] [--root folder]
  --port N       the port to serve: 0 to 65535 (default ${FARM_PORT}; 0: any free port, named in the first line)
  --root folder  the installation folder for KQ_ROOT (default build/try-farm)
  --help         this text`;

// The options, or a text that says what is wrong with them.
function readOptions(args) {
  let values;
  try {
    ({ values } = parseArgs({
      args, strict: true, options: { port: { type: 'string' }, root: { type: 'string' }, help: { type: 'boolean' } },
    }));
  } catch (error) {
    return { wrong: error.message };
  }
  if (values.help) return { help: true };
  const portText = values.port ?? String(FARM_PORT);
  if (!/^\d{1,5}$/.test(portText) || Number(portText) > 65535) {
    return { wrong: `--port takes a number from 0 to 65535, not "${portText}"` };
  }
  if (values.root === '') return { wrong: '--root needs a folder' };
  return { port: Number(portText), root: path.resolve(values.root ?? path.join(__dirname, '..', 'build', 'try-farm')) };
}

async function serve({ port, root }) {
  const peer = await startDemoFarm({ port });
  writeInstallation(root, { port: peer.port });
  console.log(`farm-server test peer on 127.0.0.1:${peer.port}, login ${LOGIN.user} / ${LOGIN.password}`);
  console.log(`installation (KQ_ROOT): ${root}`);
  console.log('Ctrl-C ends it.');
  const stop = () => peer.stop().then(() => process.exit(0));
  process.once('SIGINT', stop);
  process.once('SIGTERM', stop);
}

const options = readOptions(process.argv.slice(2));
if (options.help) {
  console.log(USAGE);
} else if (options.wrong) {
  console.error(`tryFarm: ${options.wrong}\n\n${USAGE}`);
  process.exitCode = 2;
} else {
  serve(options).catch((error) => {
    console.error(`tryFarm: ${error.message}`);
    process.exit(1);
  });
}
