'use strict';
// Every example of README.md and docs/script-api.md, run as written: the shell blocks (```sh)
// in order in one shell at the repository's folder, the try farm they start included, and
// each script block (```js) saved in a folder of its own and run there with node, with the
// environment the shell blocks exported. The checkout is a view of this source tree whose
// build/release is the build under test, and everything runs in a network namespace of its
// own, so that the try farm's fixed port is free and nothing leaves the machine, and in a
// process namespace of its own, so that nothing it started outlives it: the examples' shell
// ends the try farm and waits for it, and whatever is left when that shell ends (or is
// killed, as the run's time-out kills it) is killed with it.

const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { it } = require('node:test');
const { spawnSync } = require('node:child_process');

const sourceDir = process.env.KQ_SOURCE_DIR || path.join(__dirname, '..', '..');
const binaryDir = process.env.KQ_BINARY_DIR || path.join(sourceDir, 'build', 'release');
const DOCUMENTS = ['README.md', 'docs/script-api.md'];
// Shell lines that run until they are stopped: started in the background, ready once they
// print their first line (within STARTUP_SECONDS, which a sanitizer build on a busy machine
// needs), and ended with SIGTERM when the examples end, then with SIGKILL after
// STOP_SECONDS.
const LONG_RUNNING = /^node scripts\/tryFarm\.js/;
const STARTUP_SECONDS = 120;
const STOP_SECONDS = 10;

function examplesOf(file) {
  const lines = fs.readFileSync(path.join(sourceDir, file), 'utf8').split('\n');
  const examples = [];
  for (let i = 0; i < lines.length; i++) {
    const open = /^```(sh|js)$/.exec(lines[i]);
    if (!open) continue;
    const end = lines.indexOf('```', i + 1);
    examples.push({ where: `${file}:${i + 1}`, language: open[1], text: lines.slice(i + 1, end).join('\n') });
    i = end;
  }
  return examples;
}

// A checkout of this tree whose build/release is the build under test. scripts/ is copied:
// node resolves a script's own folder through links, and the try farm writes next to it.
function checkoutView(folder) {
  fs.mkdirSync(path.join(folder, 'build'), { recursive: true });
  for (const entry of fs.readdirSync(sourceDir)) {
    if (['build', 'scripts', '.git'].includes(entry)) continue;
    fs.symlinkSync(path.join(sourceDir, entry), path.join(folder, entry));
  }
  fs.cpSync(path.join(sourceDir, 'scripts'), path.join(folder, 'scripts'), { recursive: true });
  fs.symlinkSync(binaryDir, path.join(folder, 'build', 'release'));
}

// One bash script for every example, in document order.
function runner(examples, folders) {
  const lines = [
    'set -euo pipefail',
    'background=()',
    'stopBackground() {',
    '  for pid in "${background[@]}"; do kill "$pid" 2>/dev/null || true; done',
    `  for _ in $(seq ${STOP_SECONDS * 10}); do`,
    '    alive=',
    '    for pid in "${background[@]}"; do kill -0 "$pid" 2>/dev/null && alive=1; done',
    '    [[ $alive ]] || break',
    '    sleep 0.1',
    '  done',
    '  for pid in "${background[@]}"; do kill -KILL "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; done',
    '}',
    'trap stopBackground EXIT',
    `cd '${folders.checkout}'`,
  ];
  examples.forEach((example, index) => {
    lines.push(`echo '### ${example.where}' >&2`);
    if (example.language === 'js') {
      const file = `example${index}.js`;
      lines.push(`cat > '${folders.scripts}/${file}' <<'KQ_EXAMPLE_END'`, example.text, 'KQ_EXAMPLE_END',
        `(cd '${folders.scripts}' && node ${file})`);
      return;
    }
    for (const line of example.text.split('\n')) {
      if (!LONG_RUNNING.test(line)) {
        lines.push(line);
        continue;
      }
      const log = `${folders.work}/background${index}.log`;
      lines.push(`${line} > '${log}' 2>&1 &`, 'background+=($!)',
        `for _ in $(seq ${STARTUP_SECONDS * 10}); do [[ -s '${log}' ]] && break; kill -0 $! || { cat '${log}' >&2; exit 1; }; sleep 0.1; done`,
        `[[ -s '${log}' ]] || { echo '${line}: nothing printed within ${STARTUP_SECONDS} s' >&2; exit 1; }`,
        `cat '${log}'`);
    }
  });
  return `${lines.join('\n')}\n`;
}

it('every example of README.md and docs/script-api.md runs as written', () => {
  const examples = DOCUMENTS.flatMap(examplesOf);
  assert.ok(examples.some((e) => e.language === 'js') && examples.some((e) => e.language === 'sh'));
  const work = fs.mkdtempSync(path.join(os.tmpdir(), 'kq-examples-'));
  try {
    const folders = { work, checkout: path.join(work, 'checkout'), scripts: path.join(work, 'scripts') };
    fs.mkdirSync(folders.scripts);
    fs.mkdirSync(path.join(work, 'home'));
    checkoutView(folders.checkout);
    const script = path.join(work, 'examples.sh');
    fs.writeFileSync(script, runner(examples, folders));
    // The shell is the first process of its process namespace: when it ends, the system
    // kills every process left in it, and --kill-child kills the shell when unshare dies.
    const run = spawnSync('unshare', ['--map-root-user', '--net', '--pid', '--fork', '--kill-child', 'bash', '-c',
      'ip link set lo up && exec bash "$0"', script], {
      encoding: 'utf8',
      timeout: 540000,
      killSignal: 'SIGKILL',
      env: { ...process.env, HOME: path.join(work, 'home'), PATH: `${process.env.PATH}:/usr/sbin:/sbin` },
    });
    assert.equal(run.status, 0, `${run.error ?? ''}\nthe last example started is the failing one:\n${run.stderr}\n`
      + `output:\n${run.stdout}`);
  } finally {
    fs.rmSync(work, { recursive: true, force: true });
  }
});
