'use strict';
// A farm to try scripts against: the farm-server test peer serving the demo's small farm
// (users, clients, jobs) on the farm's port, and an installation folder for KQ_ROOT whose
// globalconfig.ini names the peer and whose statistics folder holds a few statistics files.
// The farm carries out what scripts send (job commands and changes, client commands, user
// changes) and refuses what a user without the rights sends. Runs until Ctrl-C. An option
// it does not know, an option given twice, or a bad value (a port out of range, a root that
// is no folder it can create and write) ends it with code 2 before it serves or writes
// anything. It writes the installation folder before it serves.

const fs = require('node:fs');
const path = require('node:path');
const { parseArgs } = require('node:util');
const { FARM_PORT, LOGIN, startDemoFarm, writeInstallation, writeGlobalConfig } = require('./demoFarm.js');

const USAGE = `usage: node scripts/tryFarm.js [--port N] [--root folder]
  --port N       the port to serve: 0 to 65535 (default ${FARM_PORT}; 0: any free port, named in the first line)
  --root folder  the installation folder for KQ_ROOT, a folder it can create and write (default build/try-farm)
  --help         this text`;

const OPTIONS = { port: { type: 'string' }, root: { type: 'string' }, help: { type: 'boolean' } };

// Whether this process may make entries in an existing folder.
function writableFolder(folder) {
  try {
    fs.accessSync(folder, fs.constants.W_OK | fs.constants.X_OK);
    return true;
  } catch {
    return false;
  }
}

// What is wrong with the installation folder, or null when it can be created and written:
// an existing folder must be writable; for a missing one the nearest path above it that
// exists must be a writable folder.
function rootProblem(root) {
  let existing = root;
  let stat;
  while (!stat) {
    try {
      stat = fs.statSync(existing);
    } catch (error) {
      if (error.code !== 'ENOENT' && error.code !== 'ENOTDIR') {
        return `--root names "${root}", which it cannot reach (${error.code})`;
      }
      existing = path.dirname(existing);  // the file system's root always exists
    }
  }
  const usable = stat.isDirectory() && writableFolder(existing);
  if (existing !== root) return usable ? null : `--root names "${root}", which it cannot create`;
  if (!stat.isDirectory()) return `--root names "${root}", which is not a folder`;
  return usable ? null : `--root names the folder "${root}", which it cannot write`;
}

// The options, or a text that says what is wrong with them.
function readOptions(args) {
  let values;
  let tokens;
  try {
    ({ values, tokens } = parseArgs({ args, strict: true, tokens: true, options: OPTIONS }));
  } catch (error) {
    return { wrong: error.message };
  }
  const given = tokens.filter((token) => token.kind === 'option').map((token) => token.rawName);
  const twice = given.find((name, i) => given.indexOf(name) !== i);
  if (twice) return { wrong: `${twice} is given more than once` };
  if (values.help) return { help: true };
  const portText = values.port ?? String(FARM_PORT);
  if (!/^\d{1,5}$/.test(portText) || Number(portText) > 65535) {
    return { wrong: `--port takes a number from 0 to 65535, not "${portText}"` };
  }
  if (values.root === '') return { wrong: '--root needs a folder' };
  const root = path.resolve(values.root ?? path.join(__dirname, '..', 'build', 'try-farm'));
  const problem = rootProblem(root);
  if (problem) return { wrong: problem };
  return { port: Number(portText), root };
}

async function serve({ port, root }) {
  writeInstallation(root, { port });
  const peer = await startDemoFarm({ port });
  if (peer.port !== port) writeGlobalConfig(root, peer.port);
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
