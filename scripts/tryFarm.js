'use strict';
// A farm to try scripts against: the farm-server test peer serving the demo's small farm
// (users, clients, jobs) on the farm's port, and an installation folder for KQ_ROOT whose
// globalconfig.ini names the peer and whose statistics folder holds a few statistics files.
// The farm carries out what scripts send (job commands and changes, client commands, user
// changes) and refuses what a user without the rights sends. Runs until Ctrl-C. An option
// it does not know, an option given twice, or a bad value (a port out of range, a root that
// is no folder it can create and write) ends it with code 2 before it serves or writes
// anything; so does a root it then cannot make, after removing what it made there. Every
// file of the installation is written whole or not at all, globalconfig.ini last; the farm
// listens before that, to learn its port, but answers nothing until the installation is
// whole, and then names its port.

const fs = require('node:fs');
const path = require('node:path');
const { parseArgs } = require('node:util');
const {
  FARM_PORT, LOGIN, InstallationError, startDemoFarm, writeFarmFiles, writeGlobalConfig, removeFolders, linkTarget,
} = require('./demoFarm.js');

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

const danglingLink = (root, link, target) =>
  `--root names "${root}", but "${link}" is a link to "${target}", which does not exist`;

// What is wrong with the installation folder, or null when it can be created and written:
// an existing folder must be writable; for a missing one the nearest path above it that
// exists must be a writable folder, and no path on the way a link to nothing.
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
      const target = linkTarget(existing);
      if (target !== null) return danglingLink(root, existing, target);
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

// What the root lacks for an installation, as the usage names it.
function cannotMake(root, error) {
  if (error.linkTarget !== null) return danglingLink(root, error.target, error.linkTarget);
  const what = path.relative(root, error.target);
  return what ? `--root names "${root}", in which it cannot make ${what} (${error.reason})`
    : `--root names "${root}", which it cannot make (${error.reason})`;
}

function refuse(wrong) {
  console.error(`tryFarm: ${wrong}\n\n${USAGE}`);
  process.exitCode = 2;
}

// Makes the installation, starts the farm and writes globalconfig.ini with the port it
// listens on; only then does the farm answer. What it made goes again when one of them fails.
async function serve({ port, root }) {
  const made = writeFarmFiles(root);
  let peer;
  try {
    peer = await startDemoFarm({ port, hold: true });
    writeGlobalConfig(root, peer.port);
    await peer.control({ cmd: 'serve' });
  } catch (error) {
    await peer?.stop();
    removeFolders(made);
    throw error;
  }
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
  refuse(options.wrong);
} else {
  serve(options).catch((error) => {
    if (error instanceof InstallationError) {
      refuse(cannotMake(options.root, error));
      return;
    }
    console.error(`tryFarm: ${error.message}`);
    process.exit(1);
  });
}
