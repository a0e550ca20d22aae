'use strict';
// ClientGroupList and ClientGroup over client-group files written and read by
// tests/storage/client_groups.py (rules of its own, no code shared with the INI store):
// loading, the groups and members seen, editing copies and storing them back, the count
// and date properties, saving with presets kept, and the refusals.

const { describe, it, before } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { execFileSync } = require('node:child_process');
const kq = require('./addon.js');
const { assertRefusals, recordDate } = require('./dataFileClasses.js');
const { wideAsRead } = require('./recordFields.js');

const sourceDir = process.env.KQ_SOURCE_DIR || path.join(__dirname, '..', '..');
const groupsScript = path.join(sourceDir, 'tests', 'storage', 'client_groups.py');
// The sample's groups whose names hold characters beyond ASCII, and Comp between them, as read.
const SAMPLE_WIDE_NAMES = [wideAsRead('\u6e32\u67d3'), 'Comp', wideAsRead('Gr\u00fcn')];
const python = (...args) => execFileSync('/usr/bin/python3', [groupsScript, ...args], { encoding: 'utf8' });

let folder;
before(() => {
  folder = fs.mkdtempSync(path.join(os.tmpdir(), 'kq-script-groups-'));
  process.on('exit', () => fs.rmSync(folder, { recursive: true, force: true }));
});

// A new file of the sample groups (ALL is not in the file; the loader adds it first).
function sampleFile(name) {
  const file = path.join(folder, name);
  python('write', file);
  return file;
}

const newList = () => kq.datafiles()._ClientGroupList();
function loaded(file) {
  const list = newList();
  assert.equal(list.loadFromFile(file), true, list.getError());
  return list;
}
const members = (group) => Array.from({ length: group.count() }, (_, i) => group.getClientName(i));
const names = (list) => Array.from({ length: list.count }, (_, i) => list.clientGroup(i).getName());
const groupWith = (name, ...clients) => {
  const group = kq.datafiles()._ClientGroup();
  group.setName(name);
  for (const client of clients) group.addClient(client);
  return group;
};

describe('ClientGroupList', () => {
  it('starts empty', () => {
    const list = newList();
    assert.deepEqual([list.count, list.clientGroupsMax(), list.getError()], [0, 40, '']);
    assert.equal(list.settingsFileDate.getTime(), recordDate(0).getTime());
    assert.deepEqual([list.clientGroup(0).getName(), list.clientGroup(0).count()], ['', 0]);
  });

  it('loads the groups of a file in name order after ALL, with their members', () => {
    const file = sampleFile('read.ini');
    const list = loaded(file);
    assert.deepEqual(names(list), ['ALL', ...SAMPLE_WIDE_NAMES, 'MyConfigPresets', 'Render', 'hasPresetOwn']);
    assert.deepEqual(members(list.clientGroup(5)), ['pc1', 'PC2', 'pc3']);
    assert.deepEqual(members(list.clientGroup(3)), [Buffer.from('caf\u00e9', 'latin1').toString('utf8'), 'pc4']);
    assert.deepEqual(members(list.clientGroup(0)), [], 'ALL holds every client by its flags, not by name');
    assert.equal(list.settingsFileDate.getTime(), recordDate(Math.floor(fs.statSync(file).mtimeMs / 1000)).getTime());
  });

  it('gives a missing file as ALL alone', () => {
    const list = loaded(path.join(folder, 'missing.ini'));
    assert.deepEqual(names(list), ['ALL']);
  });

  it('clamps the group index of clientGroup, and stores groups only in slots 1 to 38', () => {
    const list = loaded(sampleFile('slots.ini'));
    assert.equal(list.clientGroup(-1).getName(), 'ALL');
    assert.equal(list.clientGroup(100).getName(), list.clientGroup(39).getName());
    const group = groupWith('Lighting', 'pc20');
    for (const index of [0, 39, -1, 40]) list.clientGroupSet(index, group);
    assert.deepEqual([list.clientGroup(0).getName(), list.clientGroup(39).getName()], ['ALL', '']);
    list.clientGroupSet(1, group);
    list.clientGroupSet(38, group);
    assert.deepEqual([1, 38].map((i) => members(list.clientGroup(i))), [['pc20'], ['pc20']]);
  });

  it('hands out copies: a group edited and not stored back leaves the list as it was', () => {
    const list = loaded(sampleFile('copies.ini'));
    const render = list.clientGroup(5);
    render.addClient('pc99');
    render.setName('Other');
    assert.deepEqual([list.clientGroup(5).getName(), members(list.clientGroup(5))], ['Render', ['pc1', 'PC2', 'pc3']]);
    // A group stored back is a copy too.
    list.clientGroupSet(5, render);
    render.clear();
    assert.deepEqual(members(list.clientGroup(5)), ['pc1', 'PC2', 'pc3', 'pc99']);
  });

  it('reads the file again only when it is newer than the date it holds', () => {
    const file = sampleFile('reload.ini');
    const list = loaded(file);
    const loadedAt = list.settingsFileDate.getTime();
    list.count = 2;
    assert.equal(list.loadFromFile(file), true);
    assert.equal(list.count, 2, 'unchanged file: not read');
    list.settingsFileDate = new Date(1000 * 1000);
    assert.equal(list.settingsFileDate.getTime(), recordDate(1000).getTime(), 'read back with the local offset');
    assert.equal(list.loadFromFile(file), true);
    assert.equal(list.count, 7);
    assert.equal(list.settingsFileDate.getTime(), loadedAt);
  });

  it('saves groups with their members, keeps the presets of other programs and reads back the same', () => {
    const file = sampleFile('saved.ini');
    const list = loaded(file);
    list.count = 5;  // Render and hasPresetOwn leave the list
    list.clientGroupSet(5, groupWith('Lighting', 'PC10', 'pc11'));
    list.count = 6;
    assert.equal(list.saveToFile(file), true, list.getError());
    assert.equal(list.settingsFileDate.getTime(), recordDate(Math.floor(fs.statSync(file).mtimeMs / 1000)).getTime());

    const saved = JSON.parse(python('read', file));
    assert.deepEqual(saved.Lighting, { Members: 'pc10; pc11' });
    assert.deepEqual(saved.hasPresetOwn, { Members: 'pc9', Extra: 'kept as it is', 'sub/inner': 'deep' });
    assert.equal(saved.Render, undefined);
    assert.match(saved.Modified.save00, /^.{16} {2} *Python {18} {2}unknown/);

    assert.deepEqual(names(loaded(file)), ['ALL', ...SAMPLE_WIDE_NAMES, 'Lighting', 'MyConfigPresets', 'hasPresetOwn']);
  });

  it('deletes the file for a count of 0, and refuses to save more groups than the file holds', () => {
    const file = sampleFile('counted.ini');
    const list = loaded(file);
    const before = fs.readFileSync(file);
    for (const [count, stored] of [[41, 41], [65536 + 300, 300]]) {
      list.count = count;
      assert.equal(list.count, stored);
      assert.equal(list.saveToFile(file), false);
      assert.equal(list.getError(), `Unable to write file '${file}': Invalid number of groups ${stored}`);
      assert.deepEqual(fs.readFileSync(file), before);
    }
    list.count = 0;
    assert.equal(list.saveToFile(file), true);
    assert.equal(fs.existsSync(file), false);
  });

  it('reports a file it cannot write', () => {
    const list = loaded(sampleFile('unwritable.ini'));
    const target = path.join(folder, 'no such folder', 'groups.ini');
    assert.equal(list.saveToFile(target), false);
    assert.notEqual(list.getError(), '');
  });

  it('refuses arguments and values of the wrong type with its texts', () => {
    const list = loaded(sampleFile('refusals.ini'));
    const group = list.clientGroup(1);
    assertRefusals([
      [list, 'clientGroup', ['1'], 'clientGroupGet expects Int32 (idx)'],
      [list, 'clientGroupSet', [1], 'clientGroupSet expects Int32, Object (idx, ClientGroup)'],
      [list, 'clientGroupSet', [1.5, group], 'clientGroupSet expects Int32, Object (idx, ClientGroup)'],
      [list, 'clientGroupSet', [1, 'Render'], 'clientGroupSet expects Int32, Object (idx, ClientGroup)'],
      [list, 'loadFromFile', [], 'loadFromFile expects String (FileName)'],
      [list, 'saveToFile', [7], 'saveToFile expects String (FileName)'],
      [group, 'setName', [1], 'setName expects String (name)'],
      [group, 'getClientName', ['0'], 'getClientName expects Int32 (idx)'],
      [group, 'addClient', [null], 'addClient expects String (name)'],
      [group, 'removeClient', [], 'removeClient expects String (name)'],
      [group, 'removeClientbyID', [0.5], 'removeClientbyID expects Int32 (idx)'],
    ]);
    for (const other of [{}, kq.datafiles()._StatsRenderTime(), [group]]) {
      assert.throws(() => list.clientGroupSet(2, other),
        (e) => e.constructor === TypeError && e.message === 'second argument is not a ClientGroup!');
    }
    assert.equal(list.clientGroup(2).getName(), 'Comp');
    for (const value of [2.5, '3', null]) {
      assert.throws(() => { list.count = value; },
        (e) => e.constructor === Error && e.message === 'count expects Int32 (the number of groups)');
    }
    for (const value of [1000, '2020-01-01', new Date(NaN)]) {
      assert.throws(() => { list.settingsFileDate = value; }, (e) => e.constructor === Error
        && e.message === 'settingsFileDate expects Date (Date/Time of the group settings file loaded/saved)');
    }
    assert.equal(list.count, 7);
  });
});

describe('ClientGroup', () => {
  it('keeps member names lower-cased and once, removes them by name or position', () => {
    const group = groupWith('Render', 'PC01', 'pc01', 'pc02', 'Pc03');
    assert.deepEqual(members(group), ['pc01', 'pc02', 'pc03']);
    assert.deepEqual([group.getClientName(2), group.getClientName(3), group.getClientName(-4)], ['pc03', '', 'pc01']);
    for (const index of [-1, 3, 2 ** 31 - 1]) group.removeClientbyID(index);
    group.removeClient('nobody');
    assert.equal(group.count(), 3);
    group.removeClient('Pc01');
    group.removeClientbyID(1);
    assert.deepEqual(members(group), ['pc02']);
  });

  it('takes a name beyond ASCII as it gives it, and removes a member by the name it was added with', () => {
    const group = groupWith('Gr\u00fcn-\u00c5', 'Caf\u00e9', 'x'.repeat(60));
    assert.equal(group.getName(), 'Gr\u00fcn-\u00c5', 'each UTF-8 byte a character of its own, never sign-extended');
    assert.deepEqual(members(group), [Buffer.from('caf\u00e9', 'latin1').toString('utf8'), 'x'.repeat(50)]);
    group.removeClient('CAF\u00e9');
    assert.deepEqual(members(group), ['x'.repeat(50)]);
    group.setName('n'.repeat(30));
    assert.equal(group.getName(), 'n'.repeat(25));
  });

  it('clears its name and members', () => {
    const group = groupWith('Render', 'pc1');
    group.clear();
    assert.deepEqual([group.getName(), group.count()], ['', 0]);
  });
});
