'use strict';
// StatsRenderTime, StatsRenderTimeProject and StatsRenderTimeLayer over render-time files
// written by the statistics generator: every value read, clamped indexes, empty projects,
// loading and saving with their failures, the project count and its setter.

const { describe, it, before } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const kq = require('./addon.js');
const { makeStatsFolder } = require('./statsFiles.js');
const { assertRefusals, recordDate } = require('./dataFileClasses.js');
const { wideAsRead } = require('./recordFields.js');

let stats;
let expected;
before(() => {
  stats = makeStatsFolder('rendertime');
  expected = stats.expected('renderTime.kqz');
});

const newStats = () => kq.datafiles()._StatsRenderTime();
function loaded(name = 'renderTime.kqz') {
  const renderTime = newStats();
  assert.equal(renderTime.loadFile(stats.file(name)), true, renderTime.getError());
  return renderTime;
}

// Everything a script can read of a project, with every frame time of every layer.
function projectAsRead(project) {
  const layers = [];
  for (let i = 0; i < project.layerCount(); i++) {
    const layer = project.getLayer(i);
    const frameTimes = Array.from({ length: 100 }, (_, k) => layer.getFrameTime(k));
    layers.push({ name: layer.name, jobsAdded: layer.jobsAdded, timesCount: layer.timesCount(), frameTimes });
  }
  return { name: project.name, lastUsed: project.lastUsed.getTime(), layers };
}

const projectAsWritten = ({ name, lastUsed, layers }) => ({
  name: wideAsRead(name),
  lastUsed: recordDate(lastUsed).getTime(),
  layers: layers.map((layer) => ({ name: wideAsRead(layer.name), jobsAdded: layer.jobsAdded,
    timesCount: Math.min(layer.jobsAdded, 100), frameTimes: layer.frameTimes })),
});

describe('StatsRenderTime', () => {
  it('starts empty', () => {
    const renderTime = newStats();
    assert.equal(renderTime.prjCount, 0);
    assert.equal(renderTime.getError(), '');
    assert.equal(renderTime.lastSaved.getTime(), recordDate(0).getTime());
    const empty = { name: '', lastUsed: recordDate(0).getTime(), layers: [] };
    assert.deepEqual(projectAsRead(renderTime.getProject(0)), empty);
  });

  it('reads every project, layer and frame time of a file', () => {
    const before = Date.now();
    const renderTime = loaded();
    assert.equal(renderTime.prjCount, expected.length);
    assert.equal(renderTime.getError(), '');
    const savedAt = renderTime.lastSaved.getTime() - recordDate(0).getTime();
    // In whole seconds of the C library's clock, which may lag a tick behind this one.
    assert.ok(savedAt >= (Math.floor(before / 1000) - 1) * 1000 && savedAt <= Date.now(), 'lastSaved is the load');
    expected.forEach((project, i) => {
      assert.deepEqual(projectAsRead(renderTime.getProject(i)), projectAsWritten(project), `project ${i}`);
    });
  });

  it('clamps indexes: projects to the 250 slots, layers to the list, frame times to 100', () => {
    const renderTime = loaded();
    const nameAt = (i) => renderTime.getProject(i).name;
    assert.equal(nameAt(-3), nameAt(0));
    assert.equal(nameAt(2), wideAsRead(expected[2].name));
    for (const index of [3, 249, 1000, 2 ** 31 - 1]) {
      const project = renderTime.getProject(index);
      assert.equal(project.name, '', `slot ${index} was never loaded`);
      assert.equal(project.layerCount(), 0);
      assert.equal(project.getLayer(0), undefined, 'a project without layers has none to give');
    }
    const project = renderTime.getProject(0);
    assert.equal(project.getLayer(-1).name, 'beauty');
    assert.equal(project.getLayer(2).name, 'shadow');
    const layer = project.getLayer(0);
    const times = expected[0].layers[0].frameTimes;
    for (const [index, entry] of [[-1, 0], [0, 0], [57, 57], [99, 99], [250, 99], [-(2 ** 31), 0]]) {
      assert.equal(layer.getFrameTime(index), times[entry], `getFrameTime(${index})`);
    }
  });

  it('hands out copies: a later load changes no project or layer taken before', () => {
    const renderTime = loaded();
    const project = renderTime.getProject(0);
    const layer = project.getLayer(1);
    assert.equal(renderTime.loadFile(stats.file('renderTimeLongNames.kqz')), true);
    assert.equal(renderTime.getProject(0).name, 'P'.repeat(50));
    assert.equal(project.name, wideAsRead(expected[0].name));
    assert.equal(layer.name, 'shadow');
    // Slots past the new count keep the older projects.
    assert.equal(renderTime.prjCount, 1);
    assert.equal(renderTime.getProject(1).name, 'p2');
  });

  it('takes a missing file for an empty one', () => {
    const renderTime = loaded();
    const lastSaved = renderTime.lastSaved.getTime();
    assert.equal(renderTime.loadFile(stats.file('nothing.kqz')), true);
    assert.equal(renderTime.prjCount, 0);
    assert.equal(renderTime.getError(), '');
    assert.equal(renderTime.lastSaved.getTime(), lastSaved);
  });

  it('reports files it refuses, keeping the projects read whole before the fault', () => {
    const file = (name) => stats.file(name);
    for (const [name, count, error] of [
      ['renderTimeWrongType.kqz', 0, `Wrong Magic ID in file '${file('renderTimeWrongType.kqz')}'`],
      ['renderTime251.kqz', 0, `Invalid number of projects in file '${file('renderTime251.kqz')}'`],
      ['renderTimeNoLayers.kqz', 1, `Invalid number of layers in file '${file('renderTimeNoLayers.kqz')}'`],
      ['renderTimeCutLayer.kqz', 2, `File broken '${file('renderTimeCutLayer.kqz')}' (2,1)`],
    ]) {
      const renderTime = newStats();
      assert.equal(renderTime.loadFile(file(name), 'ignored'), false, name);
      assert.equal(renderTime.prjCount, count, name);
      assert.equal(renderTime.getError(), error);
    }
  });

  it('saves its projects and reads them back unchanged; a count of 0 deletes the file', () => {
    const target = stats.file('saved.kqz');
    const renderTime = loaded();
    assert.equal(renderTime.saveFile(target, true), true, renderTime.getError());
    const again = newStats();
    assert.equal(again.loadFile(target), true);
    assert.equal(again.prjCount, 3);
    for (let i = 0; i < 3; i++) {
      assert.deepEqual(projectAsRead(again.getProject(i)), projectAsRead(renderTime.getProject(i)));
    }

    renderTime.prjCount = 2;
    assert.equal(renderTime.saveFile(target), true);
    assert.equal(again.loadFile(target), true);
    assert.equal(again.prjCount, 2);

    renderTime.prjCount = 0;
    assert.equal(renderTime.saveFile(target), true);
    assert.equal(fs.existsSync(target), false);
    assert.equal(renderTime.saveFile(target), true, 'nothing to delete is no error');
  });

  it('stores any 16-bit project count, and saving refuses one beyond the file slots', () => {
    const target = stats.file('refused.kqz');
    const renderTime = loaded();
    assert.equal(renderTime.saveFile(target), true);
    const written = fs.readFileSync(target);
    for (const [count, stored] of [[300, 300], [65536 + 251, 251], [-1, -1], [40000, 40000 - 65536]]) {
      renderTime.prjCount = count;
      assert.equal(renderTime.prjCount, stored);
      assert.equal(renderTime.saveFile(target), false);
      assert.equal(renderTime.getError(), `Unable to write file '${target}': Invalid number of projects ${stored}`);
      assert.deepEqual(fs.readFileSync(target), written, 'the file stays as it was');
    }
  });

  it('refuses arguments of the wrong type with its texts, changing nothing', () => {
    const renderTime = loaded();
    const project = renderTime.getProject(0);
    const layer = project.getLayer(0);
    assertRefusals([
      [renderTime, 'getProject', ['1'], 'getProject expects Int32 (idx)'],
      [renderTime, 'getProject', [1.5], 'getProject expects Int32 (idx)'],
      [renderTime, 'getProject', [], 'getProject expects Int32 (idx)'],
      [renderTime, 'loadFile', [7], 'loadFile expects String (filename, [failifnofile])'],
      [renderTime, 'loadFile', [new String('x')], 'loadFile expects String (filename, [failifnofile])'],
      [renderTime, 'saveFile', [], 'saveFile expects String (filename, [failifnofile])'],
      [project, 'getLayer', [null], 'getLayer expects Int32 (idx)'],
      [layer, 'getFrameTime', [2 ** 31], 'getFrameTime expects Int32 (idx)'],
    ]);
    for (const value of [2.5, '3', -0, null, 2 ** 31]) {
      assert.throws(() => { renderTime.prjCount = value; },
        (e) => e.constructor === Error && e.message === 'count expects Int32 (number of groups)');
    }
    assert.equal(renderTime.prjCount, 3);
  });
});
