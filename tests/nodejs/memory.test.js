'use strict';
// Scripts are synchronous: every add-on call blocks, and the event loop turns only when the
// script ends. Each loop here runs as such a script in a node process of its own
// (memoryScenario.js): a fresh object every turn, dropped, while the resident set is
// watched. Memory that came back only with the event loop would pile up to the number in
// each row's comment; it must stay within the row's bound above the start, and every turn,
// and every object kept to the end, must read the right value. A job-list answer costs what
// the jobs it lists take, whatever else it brings (unlistedRecordsScenario.js). The sanitizer
// build (whose allocator holds freed memory back on purpose) checks the values alone.

const { it, before, after } = require('node:test');
const assert = require('node:assert/strict');
const { execFileSync } = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { writeInstallation } = require('../../scripts/demoFarm.js');

const underSanitizer = /asan/.test(process.env.LD_PRELOAD ?? '');
let folder;

before(() => {
  folder = fs.mkdtempSync(path.join(os.tmpdir(), 'kq-memory-'));
  // Only its client statistics file (render01.kqz, day 0 busy from sample 1080 on) is used.
  writeInstallation(folder);
});
after(() => fs.rmSync(folder, { recursive: true, force: true }));

function run(loop, turns) {
  const output = execFileSync(process.execPath,
    [path.join(__dirname, 'memoryScenario.js'), loop, String(turns), path.join(folder, 'sub', 'stats')],
    { encoding: 'utf8', stdio: ['ignore', 'pipe', 'inherit'] });
  return JSON.parse(output);
}

// [loop, turns, bound in MB above the start]
const LOOPS = [
  ['clientStats', 40, 400],  // a 39.6 MB image each: 1.6 GB
  ['jobBasics', 20000, 250],  // 29 KB each: 580 MB
  ['settings', 60000, 250],  // 11 KB each: 600 MB
  ['renderTime', 3000, 250],  // 200 layers each: 530 MB
  ['dailyStats', 300, 250],  // 150 records, and their copies, each: 640 MB
  ['connections', 150, 250],  // a TCP object that fetched the job list each: 660 MB
];

for (const [loop, turns, boundMB] of LOOPS) {
  it(`${loop}: ${turns} turns of a synchronous loop stay within ${boundMB} MB and read the right values`, () => {
    const seen = run(loop, turns);
    assert.deepEqual({ wrong: seen.wrong, keptWrong: seen.keptWrong }, { wrong: [], keptWrong: [] });
    if (!underSanitizer) {
      assert.ok(seen.peakMB - seen.beforeMB <= boundMB,
        `peak ${seen.peakMB} MB, ${seen.peakMB - seen.beforeMB} MB above the start`);
    }
  });
}

// 3,000 full records of jobs the answer does not list would take 232 MB as the list's nodes.
it('a job-list answer takes no more memory for records of jobs it does not list', () => {
  const scenario = (unlisted) => JSON.parse(execFileSync(process.execPath,
    [path.join(__dirname, 'unlistedRecordsScenario.js'), String(unlisted)],
    { encoding: 'utf8', stdio: ['ignore', 'pipe', 'inherit'] }));
  const listedOnly = scenario(0);
  const withUnlisted = scenario(3000);
  const held = ['4 scene11', '4 scene12', '4 scene13', '4 scene14', '4 scene15'];
  assert.deepEqual(listedOnly, { ...listedOnly, functionText: 'joblist Mininfo:5  sendClass:5', held });
  assert.deepEqual(withUnlisted, { ...withUnlisted, functionText: 'joblist Mininfo:5  sendClass:3005', held });
  if (!underSanitizer) {
    assert.ok(withUnlisted.peakMB - listedOnly.peakMB <= 40,
      `peak ${withUnlisted.peakMB} MB with the unlisted records, ${listedOnly.peakMB} MB without`);
  }
});
