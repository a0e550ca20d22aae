'use strict';
// DataFiles: the module export that makes it, its folder getters on temporary
// installation trees, its version and factories; and what every data-file class shares:
// names, methods and own properties in order, receivers of other classes refused, objects
// made by the constructor alone.

const { describe, it, before, afterEach } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const kq = require('./addon.js');
const { makeStatsFolder } = require('./statsFiles.js');
const { CLASSES, assertShape, assertForeignReceiversRefused } = require('./dataFileClasses.js');

// One object of every data-file class, from the statistics files of the generator.
function oneOfEach(stats) {
  const df = kq.datafiles();
  const renderTime = df._StatsRenderTime();
  assert.equal(renderTime.loadFile(stats.file('renderTime.kqz')), true);
  const daily = df._dailyStats_data();
  assert.equal(daily.loadFromFile(stats.file('140315.kqz')), true);
  const frames = df._frameStatJob();
  assert.equal(frames.loadFromFile(stats.file('frames.stat')), true);
  const client = df._kqClientStats_data();
  const server = df._kqsStatsSaveDataLS();
  const day = client.days(0);
  const sample = day.data(0);
  const hour = day.dataHourly(0);
  return {
    DataFiles: df,
    ClientGroupList: df._ClientGroupList(),
    ClientGroup: df._ClientGroup(),
    StatsRenderTime: renderTime,
    StatsRenderTimeProject: renderTime.getProject(0),
    StatsRenderTimeLayer: renderTime.getProject(0).getLayer(0),
    DailyStatsData: daily,
    SingleStatDay: daily.singleStats(0)[0],
    SingleStat: daily.singleStats(0)[0].stats(0),
    FrameStatJob: frames,
    FrameStat: frames.frame(0),
    FrameStatPart: frames.frame(0).part(0),
    ClientStatsData: client,
    ClientStatsDay: day,
    ClientStatsDayData: sample,
    ClientStatsDayDataJobthread: sample.jobThread(0),
    ClientStatsDayDataHourly: hour,
    ClientStatsDayDataHourlyJobThread: hour.jobThread(0),
    StatsSaveDataLS: server,
    StatsSaveData: df._kqsStatsSaveData(),
    StatsType: server.day(0),
  };
}

let stats;
before(() => { stats = makeStatsFolder('frame', 'rendertime', 'daily'); });

describe('module exports', () => {
  // KQGlobal's constant objects: constants.test.js.
  it('datafiles makes a new object at every call, whatever it is given', () => {
    assert.equal(kq.datafiles.name, 'datafiles');
    const [a, b] = [kq.datafiles(), kq.datafiles('ignored', 7)];
    assert.notEqual(a, b);
    assertShape(a, 'DataFiles');
    assertShape(b, 'DataFiles');
  });
});

describe('DataFiles', () => {
  it('gives the version as seven characters with a leading blank', () => {
    assert.equal(kq.datafiles().getKQModuleVersion(), ' 8.3.03');
  });

  it('makes each statistics object anew, its argument ignored', () => {
    const df = kq.datafiles();
    const factories = [['_ClientGroupList', 'ClientGroupList'], ['_ClientGroup', 'ClientGroup'],
      ['_dailyStats_data', 'DailyStatsData'], ['_kqsStatsSaveData', 'StatsSaveData'],
      ['_kqsStatsSaveDataLS', 'StatsSaveDataLS'], ['_kqClientStats_data', 'ClientStatsData'],
      ['_frameStatJob', 'FrameStatJob'], ['_StatsRenderTime', 'StatsRenderTime']];
    for (const [method, className] of factories) {
      const [a, b] = [df[method](), df[method]({ any: 'argument' })];
      assert.notEqual(a, b);
      assertShape(a, className);
      assert.equal(a.constructor, b.constructor);
    }
  });
});

describe('installation folders', () => {
  const saved = process.env.KQ_ROOT;
  afterEach(() => {
    if (saved === undefined) delete process.env.KQ_ROOT;
    else process.env.KQ_ROOT = saved;
  });

  // A temporary installation tree: `markers` are files below it (folders end with '/').
  function installation(name, markers = ['sub/cfg_global/']) {
    const root = path.join(fs.mkdtempSync(path.join(os.tmpdir(), 'kq-install-')), name);
    for (const marker of markers) {
      const where = path.join(root, marker);
      fs.mkdirSync(marker.endsWith('/') ? where : path.dirname(where), { recursive: true });
      if (!marker.endsWith('/')) fs.writeFileSync(where, '');
    }
    process.on('exit', () => fs.rmSync(path.dirname(root), { recursive: true, force: true }));
    return root;
  }
  const relink = (root, text) => fs.writeFileSync(path.join(root, 'sub', 'cfg_global', 'relink_win.cfg'), text);
  const folders = () => {
    const df = kq.datafiles();
    return [df.getKQFolder_bin(), df.getKQFolder_cfgStats(), df.getKQFolder_cfgUser(), df.getKQFolder_cfgGlobal()];
  };
  const below = (root) => [`${root}/bin/win64/`, `${root}/sub/stats/`, `${root}/sub/cfg_user/`,
    `${root}/sub/cfg_global/`];

  it('are below KQ_ROOT, with the separator of this machine, found anew at every call', () => {
    const first = installation('farm');
    process.env.KQ_ROOT = first;
    assert.deepEqual(folders(), below(first));
    process.env.KQ_ROOT = `${first}/`;
    assert.deepEqual(folders(), below(first));
    const second = installation('färm ünïcode', ['bin/win/kqServerconsole.exe']);
    process.env.KQ_ROOT = second;
    assert.deepEqual(folders(), below(second));
  });

  it('are empty without an installation root', () => {
    delete process.env.KQ_ROOT;
    assert.deepEqual(folders(), ['', '', '', '']);
    process.env.KQ_ROOT = '';
    assert.deepEqual(folders(), ['', '', '', '']);
    process.env.KQ_ROOT = installation('empty', ['sub/']);
    assert.deepEqual(folders(), ['', '', '', '']);
  });

  it('follow a _debug root to its _release twin', () => {
    const release = installation('farm_release');
    process.env.KQ_ROOT = release.replace('farm_release', 'farm_debug');
    assert.deepEqual(folders(), below(release));
  });

  it('follow the first line of relink_win.cfg when it names a Root', () => {
    const root = installation('farm');
    process.env.KQ_ROOT = root;
    const elsewhere = path.join(path.dirname(root), 'moved');
    for (const [text, moved] of [
      [` root = ${elsewhere}\r\nsecond line\r\n`, elsewhere],
      [`ROOT=${elsewhere}/`, elsewhere],
      ['Root=\n', ''],
      [`; comment\r\nRoot=${elsewhere}\r\n`, root],
      [`Rooted ${elsewhere}\r\n`, root],
    ]) {
      relink(root, text);
      assert.deepEqual(folders(), below(moved), JSON.stringify(text));
    }
  });

  const asRoot = process.getuid?.() === 0 && 'root reads any file';
  it('are empty when relink_win.cfg cannot be read', { skip: asRoot }, () => {
    const root = installation('farm');
    process.env.KQ_ROOT = root;
    relink(root, `Root=${root}\r\n`);
    fs.chmodSync(path.join(root, 'sub', 'cfg_global', 'relink_win.cfg'), 0);
    assert.deepEqual(folders(), ['', '', '', '']);
  });
});

describe('every data-file class', () => {
  let objects;
  before(() => { objects = oneOfEach(stats); });

  it('has its name, its methods and its own properties in order', () => {
    const views = ['ClientList', 'ClientStatus', 'ClientStatusThread'];
    assert.deepEqual(Object.keys(objects).sort(), Object.keys(CLASSES).filter((name) => !views.includes(name)).sort());
    for (const [className, object] of Object.entries(objects)) assertShape(object, className);
  });

  it('refuses receivers of every other class, the two client-statistics classes included', () => {
    assertForeignReceiversRefused(objects);
  });

  it('makes objects with the constructor alone, with or without new', () => {
    for (const [className, object] of Object.entries(objects)) {
      const Class = object.constructor;
      for (const made of [new Class(), Class()]) {
        assertShape(made, className);
        assert.notEqual(made, object);
      }
    }
    // Their records are in their first state.
    const { SingleStat, StatsType, FrameStat, ClientStatsDay, StatsRenderTimeProject } = objects;
    assert.equal(new SingleStat.constructor().framesLeft, 0);
    assert.equal(new StatsType.constructor().slot_used, false);
    assert.equal(new FrameStat.constructor().client, '');
    assert.equal(new ClientStatsDay.constructor().data(5).jobThread(0).status, 0);
    assert.equal(new StatsRenderTimeProject.constructor().layerCount(), 0);
  });
});
