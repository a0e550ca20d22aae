'use strict';
// The try farm (scripts/tryFarm.js) as a new user meets it: its options, the farm started on
// a free port with an installation folder of its own, and a script (tryFarmScenario.js, in a
// node process of its own) that pauses a project, raises a priority and finds both in the
// next job list, and meets the refusals of a user without the rights; roots it cannot make.

const { it, before, after } = require('node:test');
const assert = require('node:assert/strict');
const { spawn, spawnSync, execFileSync } = require('node:child_process');
const fs = require('node:fs');
const net = require('node:net');
const os = require('node:os');
const path = require('node:path');
const readline = require('node:readline');

const TRY_FARM = path.join(__dirname, '..', '..', 'scripts', 'tryFarm.js');
let folder;
let farm;
let port;

before(async () => {
  folder = fs.mkdtempSync(path.join(os.tmpdir(), 'kq-try-farm-'));
  farm = spawn(process.execPath, [TRY_FARM, '--port', '0', '--root', folder], { stdio: ['ignore', 'pipe', 'inherit'] });
  const lines = readline.createInterface({ input: farm.stdout });
  for await (const line of lines) {
    port = Number(/^farm-server test peer on 127\.0\.0\.1:(\d+)/.exec(line)?.[1] ?? 0) || port;
    if (/^Ctrl-C/.test(line)) break;
  }
  assert.ok(port, 'the try farm named its port');
});

after(async () => {
  const ended = new Promise((resolve) => farm.once('exit', resolve));
  farm.kill('SIGTERM');
  await ended;
  fs.rmSync(folder, { recursive: true, force: true });
});

it('carries out what a script sends, shows it in the next lists and refuses a user without the rights', () => {
  const output = execFileSync(process.execPath, [path.join(__dirname, 'tryFarmScenario.js'), String(port)],
    { encoding: 'utf8', stdio: ['ignore', 'pipe', 'inherit'], env: { ...process.env, KQ_ROOT: folder } });
  const noRights = (user, done, total) =>
    `Your user '${user}' does not have the rights to execute the command on all items.\n ${done}/${total} successful.`;
  assert.deepEqual(JSON.parse(output), {
    // Every job reads alike in its min info and its full record: Ben's comp waits for
    // other jobs.
    atStart: {
      4294967301: 'isRendering 60 false true sMainRender', 4294967302: 'isWaitFor 50 false false sWaitForJobs',
      4294967303: 'isFinished 50 false false sFinished', 4294967304: 'isRendering 50 false true sMainRender',
    },
    teaser: ['4294967301', '4294967302', '4294967304'],
    paused: true,
    raised: true,
    // Paused jobs read alike in every record: no longer rendering, and no longer in a phase
    // in which clients work on them.
    afterPause: {
      4294967301: 'isDisabled 90 true false sNone', 4294967302: 'isDisabled 50 true false sNone',
      4294967303: 'isFinished 50 false false sFinished', 4294967304: 'isDisabled 50 true false sNone',
    },
    benResumesAda: [false, noRights('ben', 0, 1)],
    benResumesHis: true,
    adaDeletesForest: true,
    // Resumed, and reset, it waits again.
    afterBen: {
      4294967301: 'isDisabled 90 true false sNone', 4294967302: 'isWaitFor 50 false false sWaitForJobs',
      4294967304: 'isDisabled 50 true false sNone',
    },
    benResetsHis: true,
    afterReset: 'isWaitFor 50 false false sWaitForJobs',
    benDisables: [false, noRights('ben', 0, 1)],
    adaDisables: true,
    clientStates: [3, 2],
    disabledState: 2,
    benChangesHisMail: true,
    benMakesHimselfAdmin: [false, "The user 'ben' (you) does not have the rights to execute the command."],
    benAfter: ['ben@elsewhere.test', false],
  });
});

// Ended after 30 s should it serve after all: a farm that serves runs until it is stopped.
const runTryFarm = (args) => spawnSync(process.execPath, [TRY_FARM, ...args], { encoding: 'utf8', timeout: 30000 });

// The run ended with code 2, the text of what was wrong and the usage, and served nothing.
function assertRefused(run, wrong, what) {
  assert.equal(run.status, 2, `${what}: ${run.stderr}`);
  assert.ok(run.stderr.startsWith(`tryFarm: ${wrong}`), `${what}: ${run.stderr}`);
  assert.match(run.stderr, /\n\nusage: node scripts\/tryFarm\.js/, what);
  assert.equal(run.stdout, '', what);
}

// Everything below the folder: a file's content, "folder", or where a link points.
function filesBelow(top) {
  return Object.fromEntries(fs.readdirSync(top, { recursive: true }).map((name) => {
    const entry = path.join(top, name);
    const stat = fs.lstatSync(entry);
    if (stat.isSymbolicLink()) return [name, `-> ${fs.readlinkSync(entry)}`];
    return [name, stat.isDirectory() ? 'folder' : fs.readFileSync(entry, 'latin1')];
  }));
}

it('prints its usage for --help and serves nothing', () => {
  const run = runTryFarm(['--help']);
  assert.equal(run.status, 0, run.stderr);
  assert.match(run.stdout, /^usage: node scripts\/tryFarm\.js \[--port N\] \[--root folder\]\n/);
  assert.match(run.stdout, /--help/);
  assert.equal(run.stderr, '');
});

it('refuses an unknown option, an option given twice and a bad value with what was wrong, its usage and code 2', () => {
  const root = path.join(folder, 'refused');
  const file = path.join(folder, 'a-file');
  fs.writeFileSync(file, '');
  // /proc/self: a folder no process may make entries in, whoever runs the test.
  const cases = [
    [['--prot', '0'], "Unknown option '--prot'"],
    [['--port', 'abc'], '--port takes a number from 0 to 65535, not "abc"'],
    [['--port', '65536'], '--port takes a number from 0 to 65535, not "65536"'],
    [['--port', '1.5'], '--port takes a number from 0 to 65535, not "1.5"'],
    [['--port', ''], '--port takes a number from 0 to 65535, not ""'],
    [['--port', '-1'], "Option '--port' argument is ambiguous"],
    [['--port'], "Option '--port <value>' argument missing"],
    [['7773'], "Unexpected argument '7773'"],
    [['--help=yes'], "Option '--help' does not take an argument"],
    [['--port', '1', '--port', '0'], '--port is given more than once'],
    [['--help', '--help'], '--help is given more than once'],
    [['--root', root, '--root', `${root}2`], '--root is given more than once'],
    [['--root', ''], '--root needs a folder'],
    [['--root', file], `--root names "${file}", which is not a folder`],
    [['--root', path.join(file, 'farm')], `--root names "${path.join(file, 'farm')}", which it cannot create`],
    [['--root', '/proc/self'], '--root names the folder "/proc/self", which it cannot write'],
    [['--root', '/proc/self/farm/root'], '--root names "/proc/self/farm/root", which it cannot create'],
  ];
  for (const [args, wrong] of cases) {
    const run = runTryFarm(args.includes('--root') ? ['--port', '0', ...args] : ['--root', root, ...args]);
    assertRefused(run, wrong, args.join(' '));
  }
  assert.ok(!fs.existsSync(root) && !fs.existsSync(`${root}2`), 'no installation folder was written');
});

it('refuses a root it cannot make with what stopped it, its usage and code 2, and leaves what was there', () => {
  const top = fs.mkdtempSync(path.join(folder, 'roots-'));
  const link = path.join(top, 'link');
  fs.symlinkSync(path.join(top, 'nowhere'), link);
  const withFileSub = path.join(top, 'file-sub');
  fs.mkdirSync(withFileSub);
  fs.writeFileSync(path.join(withFileSub, 'sub'), 'not a folder');
  // Links to nothing inside a root that exists, where a folder of the installation belongs.
  const danglingInside = (name, folder) => {
    const root = path.join(top, name);
    fs.mkdirSync(path.dirname(path.join(root, folder)), { recursive: true });
    fs.symlinkSync(path.join(top, 'nowhere'), path.join(root, folder));
    return [root, `--root names "${root}", but "${path.join(root, folder)}" is a link to "${path.join(top, 'nowhere')}", which does not exist`];
  };
  const cases = [
    [link, `--root names "${link}", but "${link}" is a link to "${path.join(top, 'nowhere')}", which does not exist`],
    [path.join(link, 'farm'), `--root names "${path.join(link, 'farm')}", but "${link}" is a link to `],
    danglingInside('sub-nowhere', 'sub'),
    danglingInside('stats-nowhere', 'sub/stats'),
    [withFileSub, `--root names "${withFileSub}", in which it cannot make sub/cfg_global (ENOTDIR: not a directory)`],
    // A folder it may write that takes no new entries: Node.js's recursive mkdir would loop
    // there for ever.
    ['/proc/self/fdinfo', '--root names "/proc/self/fdinfo", in which it cannot make sub (ENOENT: no such file or directory)'],
    // Refused whether the check finds it unwritable or making it fails, by whom it runs.
    ['/proc/1/fdinfo', '--root names '],
  ];
  const before = filesBelow(top);
  for (const [root, wrong] of cases) assertRefused(runTryFarm(['--port', '0', '--root', root]), wrong, root);
  assert.deepEqual(filesBelow(top), before, 'nothing written');
  assert.ok(!fs.existsSync(path.join(top, 'nowhere')));
});

// A free port of this machine (taken by nobody else in the moment after).
async function freePort() {
  const server = net.createServer();
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  const { port: free } = server.address();
  await new Promise((resolve) => server.close(resolve));
  return free;
}

// Runs the try farm on the port while sending it request after request, until it ends: the
// run as runTryFarm gives it, with the connections it accepted and those it answered.
async function runTryFarmProbed(args, probedPort) {
  const child = spawn(process.execPath, [TRY_FARM, '--port', String(probedPort), ...args], { encoding: 'utf8' });
  const output = { stdout: '', stderr: '' };
  child.stdout.on('data', (chunk) => { output.stdout += chunk; });
  child.stderr.on('data', (chunk) => { output.stderr += chunk; });
  const killer = setTimeout(() => child.kill(), 30000);
  let running = true;
  const exited = new Promise((resolve) => child.once('exit', (status) => { running = false; resolve(status); }));
  // A header of zeros: the farm answers it (with a refusal) as soon as it answers anything.
  const request = Buffer.alloc(214);
  const connection = () => new Promise((resolve) => {
    const seen = { accepted: false, answered: false };
    const socket = net.connect(probedPort, '127.0.0.1', () => { seen.accepted = true; socket.write(request); });
    socket.on('data', () => { seen.answered = true; socket.destroy(); resolve(seen); });
    socket.on('close', () => resolve(seen));
    socket.on('error', () => {});
  });
  const counts = { accepted: 0, answered: 0 };
  while (running) {
    const seen = await connection();
    counts.accepted += seen.accepted;
    counts.answered += seen.answered;
  }
  const status = await exited;
  clearTimeout(killer);
  return { run: { status, ...output }, ...counts };
}

it('leaves a globalconfig.ini it cannot replace as it was, with no folder it made, and answers nobody', async (t) => {
  const root = fs.mkdtempSync(path.join(folder, 'immutable-'));
  const config = path.join(root, 'sub', 'cfg_global', 'globalconfig.ini');
  fs.mkdirSync(path.dirname(config), { recursive: true });
  fs.writeFileSync(config, '[NetWork]\r\nnKQServerPort=1234\r\n');
  // Immutable, so that not even root may replace it.
  if (spawnSync('chattr', ['+i', config]).status !== 0) {
    t.skip('chattr +i is refused here (no CAP_LINUX_IMMUTABLE, or a file system without the attribute)');
    return;
  }
  try {
    // It listens before it writes globalconfig.ini, to learn its port: connections may come
    // in, but none may be answered by a farm whose installation is not whole.
    const { run, accepted, answered } = await runTryFarmProbed(['--root', root], await freePort());
    assertRefused(run,
      `--root names "${root}", in which it cannot make sub/cfg_global/globalconfig.ini (EPERM: operation not permitted)`,
      'an immutable globalconfig.ini');
    assert.equal(answered, 0, `${answered} of the ${accepted} connections it accepted were answered`);
    assert.deepEqual(filesBelow(root), {
      sub: 'folder', 'sub/cfg_global': 'folder', 'sub/cfg_global/globalconfig.ini': '[NetWork]\r\nnKQServerPort=1234\r\n',
    }, 'the folders it made went again');
  } finally {
    spawnSync('chattr', ['-i', config]);
  }
});

it('on a full disk leaves every file of an installation whole, the old globalconfig.ini as it was', (t) => {
  const disk = fs.mkdtempSync(path.join(folder, 'disk-'));
  // A small file system of its own, which the test can fill without filling the machine's.
  const mounted = spawnSync('mount', ['-t', 'tmpfs', '-o', 'size=1m', 'tmpfs', disk], { encoding: 'utf8' });
  if (mounted.status !== 0) {
    t.skip(`a tmpfs cannot be mounted here: ${mounted.stderr.trim() || mounted.error?.message}`);
    return;
  }
  try {
    const root = path.join(disk, 'farm');
    const config = path.join(root, 'sub', 'cfg_global', 'globalconfig.ini');
    fs.mkdirSync(path.dirname(config), { recursive: true });
    fs.mkdirSync(path.join(root, 'sub', 'stats'));
    fs.writeFileSync(config, '[NetWork]\r\nnKQServerPort=1234\r\n');
    // The disk filled to its last byte.
    const filler = fs.openSync(path.join(disk, 'filler'), 'w');
    try {
      for (;;) fs.writeSync(filler, Buffer.alloc(4096));
    } catch (error) {
      assert.equal(error.code, 'ENOSPC');
    } finally {
      fs.closeSync(filler);
    }
    const before = filesBelow(root);
    const run = runTryFarm(['--port', '0', '--root', root]);
    assertRefused(run, `--root names "${root}", in which it cannot make sub/stats/`, 'a full disk');
    assert.match(run.stderr, /\(ENOSPC: no space left on device\)\n/);
    assert.deepEqual(filesBelow(root), before, 'no file written in part, none left beside');
  } finally {
    spawnSync('umount', [disk]);
  }
});
