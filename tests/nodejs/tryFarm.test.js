'use strict';
// The try farm (scripts/tryFarm.js) as a new user meets it: started on a free port with an
// installation folder of its own, and a script (tryFarmScenario.js, in a node process of its
// own) that pauses a project, raises a priority and finds both in the next job list, and
// meets the refusals of a user without the rights.

const { it, before, after } = require('node:test');
const assert = require('node:assert/strict');
const { spawn, execFileSync } = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const readline = require('node:readline');

let folder;
let farm;
let port;

before(async () => {
  folder = fs.mkdtempSync(path.join(os.tmpdir(), 'kq-try-farm-'));
  farm = spawn(process.execPath, [path.join(__dirname, '..', '..', 'scripts', 'tryFarm.js'), '--port', '0',
    '--root', folder], { stdio: ['ignore', 'pipe', 'inherit'] });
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
    teaser: ['4294967301', '4294967302', '4294967304'],
    paused: true,
    raised: true,
    afterPause: {
      4294967301: 'isDisabled 90', 4294967302: 'isDisabled 50', 4294967303: 'isFinished 50',
      4294967304: 'isDisabled 50',
    },
    benResumesAda: [false, noRights('ben', 0, 1)],
    benResumesHis: true,
    adaDeletesForest: true,
    afterBen: { 4294967301: 'isDisabled 90', 4294967302: 'isIdle 50', 4294967304: 'isDisabled 50' },
    benDisables: [false, noRights('ben', 0, 1)],
    adaDisables: true,
    clientStates: [3, 2],
    disabledState: 2,
    benChangesHisMail: true,
    benMakesHimselfAdmin: [false, "The user 'ben' (you) does not have the rights to execute the command."],
    benAfter: ['ben@elsewhere.test', false],
  });
});
