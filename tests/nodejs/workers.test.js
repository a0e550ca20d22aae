'use strict';
// The add-on in worker threads that are terminated, or that exit, in the middle of an
// add-on call: each case runs in a node process of its own (workerScenario.js), which must
// carry on with the add-on and exit 0. Before, the process aborted (a C++ exception out of
// a callback, or a fatal error) as soon as the worker could no longer run script.

const { it } = require('node:test');
const assert = require('node:assert/strict');
const { spawnSync } = require('node:child_process');
const path = require('node:path');

function run(which) {
  const child = spawnSync(process.execPath, [path.join(__dirname, 'workerScenario.js'), which],
    { encoding: 'utf8', timeout: 120000 });
  assert.equal(child.status, 0, `${which} ended with ${child.status ?? child.signal}:\n${child.stderr}`);
  return JSON.parse(child.stdout);
}

const after = { id: '25769803781', stats: 180 };

it('workers terminated while they loop in factories, methods and accessors', () => {
  const terminated = [1, 1, 1, 1, 1];
  assert.deepEqual(run('terminatedWhileLooping'),
    { codes: { uint64: terminated, settingsOnly: terminated, mixed: terminated }, after });
});

it('a worker terminated while its request waits for an answer the test peer holds', () => {
  assert.deepEqual(run('terminatedInRequest'), { code: 1, fetched: true, after });
});

it('workers that call process.exit from script code an add-on call runs', () => {
  const exited = { code: 0, messages: [] };
  assert.deepEqual(run('exitDuringCalls'),
    { codes: { kqUint64Argument: exited, jobIdArray: exited, clientPositions: exited }, after });
});
