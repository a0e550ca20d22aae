'use strict';
// A script's memory follows the jobs its list holds: each case runs in a node process of its
// own (jobListMemoryScenario.js) that holds the full records of 4,000 jobs (310 MB, enough
// that a second set of them, or memory kept after they went, is plain beside the resident
// set's noise) and reads its resident set from /proc:
// - an update of every job peaks under 1.3 times the list's memory, and a list of 3 jobs
//   after it leaves the process near its size before the big list;
// - an answer whose stream ends at 90 % of its announced size is refused at a peak near its
//   compressed size, and the list reads as before;
// - an update of every job is taken under an address-space limit that the list's steady
//   state fits with half the list's size to spare.

const { it } = require('node:test');
const assert = require('node:assert/strict');
const { execFileSync } = require('node:child_process');
const path = require('node:path');

const JOBS = 4000;
const LIST_MB = (JOBS * 77468) / 2 ** 20;

// AddressSanitizer holds freed memory back on purpose and maps terabytes of shadow memory:
// resident sets and address limits say nothing there of the add-on as it is built to run.
// The C++ tests of the job list check the same answers' values under it.
const skip = /asan/.test(process.env.LD_PRELOAD ?? '')
  && 'under AddressSanitizer resident sets and address limits say nothing of the add-on as built to run';

function run(step) {
  return JSON.parse(execFileSync(process.execPath, [path.join(__dirname, 'jobListMemoryScenario.js'), step,
    String(JOBS)], { encoding: 'utf8', stdio: ['ignore', 'pipe', 'inherit'] }));
}

// The list took its records: the resident set grew by about their size.
function assertListHeld(seen) {
  const held = seen.listMB - seen.beforeMB;
  assert.ok(held >= 0.95 * LIST_MB, `the list added ${held} MB, its records take ${LIST_MB} MB`);
  return held;
}

it('an update of every job peaks under 1.3 times the list, and memory follows a list that shrinks', { skip }, () => {
  const seen = run('update');
  assert.deepEqual([seen.update.taken, seen.updated, seen.three.taken, seen.threeJobs], [true, true, true, 3]);
  const held = assertListHeld(seen);
  const peak = seen.update.peakMB - seen.beforeMB;
  assert.ok(peak <= 1.3 * held, `the update peaked ${peak} MB above the start, the list holds ${held} MB`);
  const left = seen.three.afterMB - seen.beforeMB;
  assert.ok(left <= 0.15 * held, `${left} MB above the start after the list of 3 jobs (the big list held ${held} MB)`);
});

it('an answer cut short is refused at a peak near its compressed size, and the list stays', { skip }, () => {
  const seen = run('cut');
  assertListHeld(seen);
  assert.deepEqual([seen.cut.taken, seen.error], [false, 'Decompressed data size does not match']);
  assert.deepEqual(seen.listAfter, [JOBS, 'first7', true]);
  const peak = seen.cut.peakMB - seen.listMB;
  assert.ok(peak <= seen.receivedMB + 8,
    `refusing it took ${peak} MB at its peak; ${seen.receivedMB} MB came, ${0.9 * LIST_MB} MB of records inflated`);
});

it('an update of every job is taken under an address limit that the list fits', { skip }, () => {
  const seen = run('limit');
  assertListHeld(seen);
  assert.deepEqual([seen.limited.taken, seen.error, seen.updated], [true, null, true]);
});
