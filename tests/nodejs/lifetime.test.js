'use strict';
// Lifetimes of TCP objects and their views, each case in a node process of its own with
// --expose-gc (lifetimeScenario.js). Under the sanitizer build a view that outlived its
// owner's memory would stop the child.

const { it } = require('node:test');
const assert = require('node:assert/strict');
const { execFileSync } = require('node:child_process');
const path = require('node:path');

function run(which) {
  const output = execFileSync(process.execPath, ['--expose-gc', path.join(__dirname, 'lifetimeScenario.js'), which],
    { encoding: 'utf8', stdio: ['ignore', 'pipe', 'inherit'] });
  return JSON.parse(output);
}

it('views keep their TCP object alive, and it goes once the last view has gone', () => {
  assert.deepEqual(run('views'), {
    withBothViews: { collected: false, count: 2, name: 'Bob' },
    withTheEntry: { collected: false, name: 'Bob', isAdmin: true },
    withoutViews: { collected: true },
  });
});

it('a renderApp keeps its job object alive, and a job list and its views their TCP object', () => {
  assert.deepEqual(run('records'), {
    withTheRenderApp: { collected: false, name: 'Maya' },
    withoutIt: { collected: true },
    withTheJobList: { collected: false, count: 1 },
    listWithTheJob: { collected: false, camera: 'cam_A' },
    listWithTheRenderApp: { collected: false, type: '3D' },
    listWithoutViews: { collected: true },
  });
});

it('client-list views keep their TCP object alive, and it goes once the last view has gone', () => {
  assert.deepEqual(run('clientViews'), {
    withAllViews: { collected: false, count: 1, name: 'render01' },
    withTheSlot: { collected: false, text: '|4| Rendering Job' },
    withoutViews: { collected: true },
  });
});

it('a day of client statistics keeps the image it shows when its statistics object goes', () => {
  assert.deepEqual(run('statsDays'), { collected: true, dataMax: 2880, status: 0 });
});

// Each TCP object holds several megabytes: 400 of them kept would need well over a gigabyte.
// The sanitizer build keeps up to 256 MB of freed memory in quarantine and pads every block,
// so there only the peak is bounded (with that room); its end is the quarantine's.
const underSanitizer = /asan/.test(process.env.LD_PRELOAD ?? '');
for (const which of ['forced', 'pressure']) {
  it(`dropped TCP objects are collected and memory stays bounded (${which} collection)`, () => {
    const { made, collected, peakGrowthMB, finalGrowthMB } = run(which);
    assert.ok(collected >= made - 20, `${collected} of ${made} collected`);
    assert.ok(peakGrowthMB < 600, `memory grew by ${peakGrowthMB} MB at most`);
    if (!underSanitizer) assert.ok(finalGrowthMB < 200, `memory grew by ${finalGrowthMB} MB in the end`);
  });
}
