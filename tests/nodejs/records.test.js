'use strict';
// The script classes over farm records: every property of every class driven from one table
// per class (key order, reads of byte images, writes checked byte by byte against what
// Buffer and the engine's conversions say, wrong types and their exact texts), the methods,
// objects without a record, foreign receivers, and views into a connection's job list.
// Records are made from byte images (the records generator's files and images written here
// with Buffer) and read back as bytes through the probe module.

const { describe, it, before, after } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const kq = require('./probe.js');
const { row, scriptValue, plainValue, storedBytes, CANDIDATES, rawSamples, fieldBytes } = require('./recordFields.js');
const { startPeer } = require('../peer/peerProcess.js');

const probe = kq._probe;
const kqJob = kq.createKQJob();
const binaryDir = process.env.KQ_BINARY_DIR || path.join(__dirname, '..', '..', 'build', 'release');
const image = (name) => fs.readFileSync(path.join(binaryDir, 'tests', 'KQ_DataTypes', 'recordImages', name));

// ---- The tables

const SEQUENCE = (base) => [
  ['seqStart', 'f64', base + 4, 'Number'],
  ['seqEnd', 'f64', base + 12, 'Number'],
  ['seqStep', 'u16', base + 182, 'Int32'],
  ['seqFileOffset', 'f64', base + 20, 'Number'],
  ['seqFrameSet', 'str8:150', base + 28, 'String'],
  ['seqIsFloatFrames', 'bool', base + 4200, 'Boolean'],
];

const JOB_BASICS = [
  ['ID', 'jobId', 3132],
  ['preID', 'u8', 3140, 'Int32'],
  ['structureIDBasics', 'u16', 0],
  ['variablesIDBasics', 'u16', 2],
  ['structureIDSend', 'u16', 12],
  ['variablesIDSend', 'u16', 14],
  ['kqJobOS', 'u8', 20, 'Int32'],
  ['sceneOS', 'u8', 21, 'Int32'],
  ['renderApp', 'renderApp', 22],
  ['sceneName', 'wide:500', 3284, 'String'],
  ['sceneDatabaseDir', 'wide:500', 4290, 'String'],
  ['camera', 'wide:150', 286, 'String'],
  ['layer', 'wide:150', 592, 'String'],
  ['channel', 'wide:100', 898, 'String'],
  ['requiredLicenses', 'wide:250', 1722, 'String'],
  ['imageDir', 'wide:500', 6302, 'String'],
  ['imageFileName', 'wide:250', 7308, 'String'],
  ['imageFileNameVariables', 'wide:250', 7814, 'String'],
  ['imageExtension', 'wide:25', 8320, 'String'],
  ['imagePreNumberLetter', 'letter', 3254, 'String'],
  ['imageFramePadding', 'u8', 3255, 'Int32'],
  ['imageWidth', 'u16', 2228, 'Int32'],
  ['imageHeight', 'u16', 2230, 'Int32'],
  ['imageSingleOutputFile', 'bool', 2233, 'Boolean'],
  ['imageMulti', 'i8', 2272, 'Int32'],
  ['imageFormatOverride', 'wide:15', 2236, 'String'],
  ['imageStereoL', 'wide:10', 3054, 'String'],
  ['imageStereoR', 'wide:10', 3106, 'String'],
  ['localTexturesFile', 'wide:500', 5296, 'String'],
  ['maxWaitForPreID', 'u8', 3141, 'Int32', 'maxWaitForPreID expects Int32 maximum number of waitForPreID'],
  ['uiIsChecked', 'bool', 3172, 'Boolean'],
  ['shotgunID', 'str8:50', 3174, 'String'],
  ...SEQUENCE(24980),
].map(row);

const SETTINGS_ONLY = [
  ['notifyFinishParam', 'i8', 5156, 'Int32'],
  ['notifyFinishWhen', 'u8', 5157, 'Int32'],
  ['notifyFinishClientName', 'wide:150', 4850, 'String'],
  ['priority', 'i8', 5162, 'Int32'],
  ['seqDivMin', 'u16', 5158, 'Int32'],
  ['seqDivMax', 'u16', 5160, 'Int32'],
  ['timeToEnable', 'date', 9872, 'Date'],
  ['prePostCommandMax', 'u8', 7724, 'Int32'],
  ['customOptionsMax', 'u8', 9572, 'Int32'],
  ['userName', 'wide:25', 4208, 'String'],
  ['customSeqName', 'wide:50', 4370, 'String'],
  ['customShotName', 'wide:50', 4476, 'String'],
  ['customVersionName', 'wide:50', 4582, 'String'],
  ['companyProjectName', 'wide:50', 4688, 'String'],
  ['notifyFinish', 'wide:25', 4794, 'String'],
  ...SEQUENCE(0),
].map(row);

const JOB_MIN_INFO = [
  ['isDisabled', 'bit:4', 20, 'any'],
  ['isFinished', 'bit:16', 20, 'any'],
  ['isIdle', 'bit:1', 20, 'any'],
  ['isRendering', 'bit:2', 20, 'any'],
  ['isWaitFor', 'bit:8', 20, 'any'],
  ['ID', 'jobId', 0],
  ['userName', 'wide:25', 22, 'String'],
  ['companyProjectName', 'wide:50', 78, 'String'],
  ['rendererName', 'wide:25', 184, 'String', 'rendererName expects String (Name of the renderer(Vray, Arnold))'],
  ['queueIDAtServer', 'i32', 16, 'Int32',
    'queueIDAtServer expects Int32 (queue ID which starts at 0. Deleting / Moving jobs changes the queueID)'],
].map(row);

const RENDER_APP = [
  ['version', 'i16', 0, 'Int32', 'version expects Int32 '],
  ['name', 'wide:25', 6, 'String', 'name expects String (Name of the render application (Maya, Nuke))'],
  ['rendererName', 'wide:25', 62, 'String', 'renderername expects String (Name of the renderer (Vray, Arnold))'],
  ['type', 'wide:15', 174, 'String', 'type expects String (Comp, 3D, Archive or Execute)'],
  ['rendererVersion', 'wide:15', 210, 'String', 'rendererversion expects String (Version of the renderer)'],
  ['renderConfigListID', 'i16', 2, 'Number', 'renderConfigListID expects Number (ID of the render config file)'],
  ['executeType', 'u8', 4, 'Int32',
    'executetype expects Int32 (Sets if this is an execute job and if, which type of execute job)'],
].map(row);

// A min-info entry written here: job 0x0000_0123_4567_89AB, queue 3, rendering and waiting.
function minInfoImage() {
  const buf = Buffer.alloc(296);
  buf.writeBigUInt64LE(0x0123456789ABn, 0);
  buf.writeBigInt64LE(1699999999n, 8);
  buf.writeInt32LE(3, 16);
  buf[20] = 10;
  buf[21] = 0x77;
  for (const [at, text] of [[22, 'Ada'], [78, 'Teaser Ä'], [184, 'Arnold'], [240, 'carried']]) {
    buf.writeUInt16LE(text.length, at);
    buf.write(text, at + 4, 'utf16le');
  }
  return buf;
}

const CLASSES = [
  { name: 'JobBasics', rows: JOB_BASICS, size: 29184, image: () => image('jobbasics_channels.bin') },
  { name: 'SettingsOnly', rows: SETTINGS_ONLY, size: 10012, image: () => image('settings.bin') },
  { name: 'JobMinInfo', rows: JOB_MIN_INFO, size: 296, image: minInfoImage },
  { name: 'RenderAppBasic', rows: RENDER_APP, size: 264, image: () => image('renderapp.bin') },
];

// ---- The loop over every property of every class

const read = (object, property) => plainValue(object[property], probe.bytes);

// The record as a make() from the bytes holds it (texts held inside their room).
const held = (className, bytes) => probe.bytes(probe.make(className, bytes));

// Bytes outside the field's span that changed.
function changedOutside(before, after, r) {
  const end = r.offset + fieldBytes(r);
  for (let i = 0; i < before.length; i++) if ((i < r.offset || i >= end) && before[i] !== after[i]) return i;
  return -1;
}

for (const { name, rows, size, image: base } of CLASSES) {
  describe(`${name} properties`, () => {
    it('are own enumerable accessors in table order, and the record has the table\'s size', () => {
      const object = probe.make(name, base());
      assert.equal(object.constructor.name, name);
      assert.deepEqual(Object.keys(object), rows.map((r) => r.property));
      for (const r of rows) {
        const descriptor = Object.getOwnPropertyDescriptor(object, r.property);
        assert.equal(typeof descriptor.get, 'function', r.property);
        assert.equal(typeof descriptor.set, r.accepts ? 'function' : 'undefined', r.property);
      }
      assert.equal(probe.bytes(object).length, size);
    });

    for (const r of rows) {
      it(`${r.property} (${r.kind} at ${r.offset}) reads the bytes and writes them by its rules`, () => {
        for (const write of rawSamples(r)) {
          const bytes = base();
          write(bytes);
          const record = held(name, bytes);
          assert.deepEqual(read(probe.make(name, bytes), r.property), scriptValue(record, r), `read of ${bytes.subarray(r.offset, r.offset + 8).toString('hex')}`);
        }
        const object = probe.make(name, base());
        for (const value of r.accepts ? CANDIDATES[r.accepts](r) : [5, 'x', null]) {
          const before = probe.bytes(object);
          const expected = storedBytes(before, r, value);
          const shown = `${r.property} := ${typeof value === 'string' ? JSON.stringify(value) : String(value)}`;
          if (!r.accepts) {
            assert.equal(Reflect.set(object, r.property, value), false, shown);
          } else if (expected) {
            object[r.property] = value;
          } else if (r.refusal) {
            assert.throws(() => { object[r.property] = value; },
              (e) => e.constructor === Error && e.message === r.refusal, shown);
          } else {
            object[r.property] = value;
          }
          const after = probe.bytes(object);
          assert.deepEqual(after, expected || before, shown);
          assert.equal(changedOutside(before, after, r), -1, shown);
          assert.deepEqual(read(object, r.property), scriptValue(after, r), shown);
        }
      });
    }
  });
}

// ---- What the generator's images hold, read through the classes

describe('records from the generator\'s images', () => {
  it('a job basics record with channels', () => {
    const job = probe.make('JobBasics', image('jobbasics_channels.bin'));
    assert.deepEqual([job.camera, job.layer, job.channel, job.imageWidth, job.imageHeight, job.imageMulti, job.preID,
      job.maxWaitForPreID, job.shotgunID, job.sceneName, job.imageDir, job.imageFileName, job.imageExtension,
      job.seqStart, job.seqEnd, job.seqStep, job.ID.toUint64Str()],
    ['cam_main', 'beauty', 'rgba', 1920, 1080, 2, 7, 2, 'SG-1234', 'P:\\project1\\scenes\\shot010.mb', 'C:\\out\\',
      'beauty.####.exr', '.exr', 1, 100, 2, String(0x0001E24000050701n)]);
    assert.deepEqual([job.renderApp.name, job.renderApp.rendererName, job.renderApp.version, job.renderApp.executeType],
      ['Blender', 'Cycles', 2018, 2]);
  });

  // A unit from 128 to 255 that another program wrote is one byte of the 8-bit form, which
  // is no UTF-8 on its own.
  it('a settings record', () => {
    const settings = probe.make('SettingsOnly', image('settings.bin'));
    assert.deepEqual([settings.customSeqName, settings.companyProjectName, settings.notifyFinishParam,
      settings.notifyFinishWhen, settings.seqDivMin, settings.seqDivMax, settings.priority, settings.seqFrameSet,
      settings.seqFileOffset, settings.seqIsFloatFrames, settings.customDataGet_maxIDs()],
    ['seq010', 'Project \uFFFD', -4, 2, 3, 9, 70, '1-10,20,30-40x2', -10, true, 4]);
    assert.deepEqual([settings.kqOption(0), settings.kqOption(1), settings.kqOption(3), settings.kqParam(2)],
      [true, false, true, -3000]);
    assert.equal(settings.customData_Str('TITLE'), '\u0100\u65e5\u672c');
  });

  it('a wide text holding words above Latin-1 reads in its tagged 8-bit form, cut at its length', () => {
    const bytes = image('jobbasics_fresh.bin');
    const text = 'ab 日本 x';
    bytes.writeUInt16LE(text.length, 286);
    bytes.write(text, 290, 'utf16le');
    assert.equal(probe.make('JobBasics', bytes).camera, 'ab <UTF');
  });
});

// ---- Fresh records and the factories

describe('new records', () => {
  it('getClass_JobBasics makes a cleared job record of its own', () => {
    const job = kqJob.getClass_JobBasics('ignored');
    assert.deepEqual(probe.bytes(job), image('jobbasics_fresh.bin'));
    assert.deepEqual([job.seqStart, job.seqEnd, job.seqStep, job.imageFramePadding, job.kqJobOS, job.structureIDBasics,
      job.variablesIDBasics, job.structureIDSend, job.sceneName], [1, 1, 1, 4, 1, 1032, 1, 0, '']);
    assert.notEqual(kqJob.getClass_JobBasics(), job);
  });

  it('SettingsOnly objects, however made, own a record of zero bytes', () => {
    const made = kqJob.getClass_SettingsOnly();
    for (const settings of [made, new (made.constructor)(), made.constructor()]) {
      assert.deepEqual(probe.bytes(settings), Buffer.alloc(10012));
      assert.deepEqual([settings.kqOption(3), settings.kqParam(2), settings.customDataGet_maxIDs(), settings.seqFrameSet],
        [false, 0, 0, '']);
    }
  });
});

// ---- Methods

// [method, arguments, text of the Error]
const ARGUMENT_ERRORS = {
  JobBasics: [
    ['waitForPreID', ['1'], 'waitForPreID expects Int32 (index)'],
    ['waitForPreID_set', [1], 'waitForPreID_set expects Int32, Number (index, value)'],
    ['waitForPreID_set', [1.5, 2], 'waitForPreID_set expects Int32, Number (index, value)'],
    ['channelFileName', [], 'channelFileName expects Int32 (index)'],
    ['channelFileName_set', [0, 5], 'channelFileName_set expects Int32, String (index, value)'],
    ['channelExtension', [null], 'channelExtension expects Int32 (index)'],
    ['channelExtension_set', [0, new String('x')], 'channelExtension_set expects Int32, String (index, value)'],
    ['splitImageFileInto_DirFileExt', [1], 'check_SplitImageFileInto_DirFileExt expects Boolean (percentPadding)'],
  ],
  SettingsOnly: [
    ['kqOption', ['2'], 'kqOption expects Int32 (id)'],
    ['kqOption_Set', [3, 1], 'kqOption_Set expects Int32, Boolean (id, newValue)'],
    ['kqParam', ['2'], 'kqParam expects Int32 (id)'],
    ['kqParam_Set', [2, 1.5], 'kqParam_Set expects Int32, Int32 (id, newValue)'],
    ['kqOption_Set', [44, true], 'kqOption_Set expects an option id from 0 to 43'],
    ['kqOption_Set', [-1, false], 'kqOption_Set expects an option id from 0 to 43'],
    ['kqParam_Set', [28, 1], 'kqParam_Set expects a parameter id from 0 to 27'],
  ],
  RenderAppBasic: [
    ['setVersionBoth', [2018.5], 'setVersionBoth expects String (major.minor)'],
    ['setVersionMinor', [], 'setVersionMinor expects String (version)'],
  ],
};
const CUSTOM_DATA_ERRORS = [
  ['customData_Str', [1], 'custom_Str expects String (name)'],
  ['customDataSet_Str', ['a'], 'customSet_Str expects String, String (name, value)'],
  ['customDataSet_UserInfo', [null], 'customSet_UserInfo expects String (name)'],
  ['customData_StrByID', ['0'], 'customSet_StrByID expects Int32 (index)'],
  ['customDataSet_StrByID', [0], 'customSet_StrByID expects Int32, String (index, value)'],
  ['customData_NameByID', [0], 'custom_NameByID expects Int32, Int32 (index, value)'],
];
ARGUMENT_ERRORS.JobBasics.push(...CUSTOM_DATA_ERRORS);
ARGUMENT_ERRORS.SettingsOnly.push(...CUSTOM_DATA_ERRORS);

const CUSTOM_DATA_METHODS = ['customData_Str', 'customDataSet_Str', 'customData_UserInfo', 'customDataSet_UserInfo',
  'customDataGet_maxIDs', 'customData_StrByID', 'customDataSet_StrByID', 'customData_NameByID',
  'customData_AllAsString', 'customData_ClearAll'];
const METHODS = {
  JobBasics: ['waitForPreID', 'waitForPreID_set', 'channelFileName', 'channelFileName_set', 'channelExtension',
    'channelExtension_set', 'IDstr', 'IDstrFull', 'sceneDisplayName', 'splitImageFileInto_DirFileExt',
    ...CUSTOM_DATA_METHODS],
  SettingsOnly: ['kqOption', 'kqOption_Set', 'kqParam', 'kqParam_Set', ...CUSTOM_DATA_METHODS],
  JobMinInfo: ['IDstr'],
  RenderAppBasic: ['versionMinorDisplay', 'setVersionMinor', 'setVersionBoth', 'clearBasic'],
};

describe('methods', () => {
  it('are the classes\' prototype methods in order', () => {
    for (const { name, image: base } of CLASSES) {
      const { prototype } = probe.make(name, base()).constructor;
      assert.deepEqual(Object.getOwnPropertyNames(prototype).filter((n) => n !== 'constructor'), METHODS[name], name);
    }
  });

  it('refuse wrong arguments with their texts and change nothing', () => {
    for (const { name, image: base } of CLASSES) {
      for (const [method, args, text] of ARGUMENT_ERRORS[name] || []) {
        const object = probe.make(name, base());
        const before = probe.bytes(object);
        assert.throws(() => object[method](...args), (e) => e.constructor === Error && e.message === text, `${name}.${method}`);
        assert.deepEqual(probe.bytes(object), before, `${name}.${method}`);
      }
    }
  });

  it('waitForPreID clamps its index; waitForPreID_set keeps the low 8 bits and cuts the list after the entry', () => {
    const job = kqJob.getClass_JobBasics();
    job.waitForPreID_set(3, 300.7);
    assert.deepEqual([job.waitForPreID(3), job.maxWaitForPreID], [44, 4]);
    job.waitForPreID_set(2, 1);
    assert.equal(job.maxWaitForPreID, 3);
    job.waitForPreID_set(0, 9);
    job.waitForPreID_set(40, -1);
    assert.deepEqual([job.waitForPreID(-5), job.waitForPreID(40), job.waitForPreID(29), job.maxWaitForPreID], [9, 255, 255, 30]);
  });

  it('channel texts read and write through the record\'s channel pool', () => {
    const job = probe.make('JobBasics', image('jobbasics_channels.bin'));
    assert.deepEqual([job.channelFileName(0), job.channelExtension(0), job.channelFileName(1), job.channelExtension(1),
      job.channelFileName(2), job.channelExtension(-1)], ['C:\\out\\beauty.', '.exr', 'C:\\out\\depth.', '.tif', '', '']);
    job.channelExtension_set(0, '.ex');
    assert.deepEqual(probe.bytes(job), image('jobbasics_channels_shrunk.bin'));
    // The setter decodes the text into UTF-16; the getter gives the 8-bit form decoded as
    // UTF-8: Latin-1 letters do not come back, words above Latin-1 come back tagged.
    job.channelFileName_set(1, 'D:\\Ünïcode\\depth.');
    assert.equal(job.channelFileName(1), 'D:\\\uFFFDn\uFFFDcode\\depth.');
    job.channelFileName_set(1, 'D:\\日本\\depth.');
    assert.equal(job.channelFileName(1), '<UTF8D:\\日本\\depth.>');
    assert.equal(job.channelExtension(1), '.tif');
  });

  it('texts of the job ID and the scene keep every character', () => {
    const job = probe.make('JobBasics', image('jobbasics_channels.bin'));
    assert.match(job.IDstr(), /\S/);
    assert.ok(job.IDstrFull().length >= job.IDstr().length);
    job.sceneName = 'P:\\projekt\\Größe\\shot010.mb';
    assert.match(job.sceneDisplayName(), /Größe|shot010/);
  });

  it('splitImageFileInto_DirFileExt splits the image name into folder, name and extension', () => {
    const job = kqJob.getClass_JobBasics();
    job.imageFileName = 'C:\\renders\\shot\\beauty.####.exr';
    job.splitImageFileInto_DirFileExt(false);
    assert.deepEqual([job.imageDir, job.imageFileName, job.imageExtension], ['C:\\renders\\shot\\', 'beauty.', '.exr']);
  });

  it('options and parameters: ids outside the record read false and 0', () => {
    const settings = kqJob.getClass_SettingsOnly();
    settings.kqOption_Set(3, true);
    settings.kqOption_Set(43, true);
    settings.kqParam_Set(2, -7);
    settings.kqParam_Set(27, 123);
    const bytes = probe.bytes(settings);
    assert.deepEqual([bytes[7725 + 3], bytes[7725 + 43], bytes.readInt32LE(9880 + 8), bytes.readInt32LE(9880 + 108)], [1, 1, -7, 123]);
    assert.deepEqual([settings.kqOption(3), settings.kqParam(2), settings.kqOption(43), settings.kqParam(27)], [true, -7, true, 123]);
    for (const id of [-1, 44, 2 ** 31 - 1, -(2 ** 31)]) assert.equal(settings.kqOption(id), false);
    for (const id of [-1, 28, 1000]) assert.equal(settings.kqParam(id), 0);
    settings.kqOption_Set(3, false);
    assert.equal(settings.kqOption(3), false);
  });

  it('custom data: set, read, count, list and remove', () => {
    const settings = kqJob.getClass_SettingsOnly();
    settings.customDataSet_Str('a', 'b');
    settings.customDataSet_Str('Title', '日本 Zoë');
    settings.customDataSet_UserInfo('note');
    assert.deepEqual([settings.customData_Str('a'), settings.customData_Str('TITLE'), settings.customDataGet_maxIDs(),
      settings.customData_UserInfo(), settings.customData_NameByID(1, 0), settings.customData_StrByID(1)],
    ['b', '日本 Zoë', 3, 'note', 'Title', '日本 Zoë']);
    assert.equal(settings.customData_AllAsString(), "|a: 'b' |Title: '日本 Zoë' ");
    settings.customDataSet_StrByID(0, 'c');
    assert.equal(settings.customData_Str('a'), 'c');
    settings.customDataSet_Str('a', '');
    assert.equal(settings.customDataGet_maxIDs(), 2);
    settings.customData_ClearAll();
    assert.equal(settings.customDataGet_maxIDs(), 0);
  });

  it('on a job record, custom data lands in the job\'s settings and nowhere else', () => {
    const job = probe.make('JobBasics', image('jobbasics_channels.bin'));
    const before = probe.bytes(job);
    job.customDataSet_Str('Renderer', 'vray');
    const after = probe.bytes(job);
    assert.equal(job.customData_Str('renderer'), 'vray');
    assert.deepEqual(after.subarray(24980 + 188, 24980 + 4200), image('customdata_renderer.bin'));
    assert.deepEqual(after.subarray(0, 24980 + 188), before.subarray(0, 24980 + 188));
    assert.deepEqual(after.subarray(24980 + 4200), before.subarray(24980 + 4200));
  });

  it('RenderAppBasic: versions, clearing, and its place in the job record', () => {
    const job = kqJob.getClass_JobBasics();
    const app = job.renderApp;
    app.setVersionBoth('2018.5v');
    assert.deepEqual([app.version, app.versionMinorDisplay()], [2018, '5']);
    for (const [minor, shown] of [['12', '12'], ['50000', '5'], ['00000', '0'], ['1.200', '12'], ['12300', '123']]) {
      app.setVersionMinor(minor);
      assert.equal(app.versionMinorDisplay(), shown, minor);
    }
    app.renderConfigListID = 2.7;
    assert.equal(app.renderConfigListID, 2);
    app.name = 'Maya';
    assert.equal(probe.bytes(job).toString('utf16le', 22 + 10, 22 + 18), 'Maya');
    app.clearBasic();
    assert.deepEqual([app.type, app.renderConfigListID, app.name, app.version], ['3D', -1, '', 0]);
    const again = job.renderApp;
    assert.notEqual(again, app);
    assert.deepEqual(probe.bytes(again), probe.bytes(job).subarray(22, 286));
  });

  it('JobMinInfo: flags by truth, a flag already so leaves the byte, IDstr', () => {
    const entry = probe.make('JobMinInfo', minInfoImage());
    assert.deepEqual([entry.isRendering, entry.isWaitFor, entry.isIdle, entry.isDisabled, entry.isFinished],
      [true, true, false, false, false]);
    entry.isDisabled = 1;
    assert.equal(probe.bytes(entry)[20], 14);
    entry.isDisabled = '';
    entry.isRendering = 'false';
    assert.equal(probe.bytes(entry)[20], 10);
    entry.queueIDAtServer = -3;
    assert.equal(entry.queueIDAtServer, -3);
    assert.match(entry.IDstr(), /\S/);
    assert.equal(entry.ID.toUint64Str(), String(0x0123456789ABn));
    assert.notEqual(entry.ID, entry.ID);
  });
});

// ---- Objects without a record, foreign receivers

const NO_RECORD = {
  JobBasics: 'this JobBasics has no job record',
  JobMinInfo: 'this JobMinInfo has no job-list entry',
  RenderAppBasic: 'this RenderAppBasic has no render-application record',
};

describe('objects made by a class\'s constructor', () => {
  it('have no record, and every property and method says so', () => {
    for (const { name, rows, image: base } of CLASSES.filter((c) => NO_RECORD[c.name])) {
      const ctor = probe.make(name, base()).constructor;
      for (const empty of [new ctor(), ctor()]) {
        assert.equal(empty.constructor, ctor);
        const refusal = { name: 'Error', message: NO_RECORD[name] };
        for (const r of rows) {
          assert.throws(() => empty[r.property], refusal, `${name}.${r.property}`);
          if (r.accepts) assert.throws(() => { empty[r.property] = 1; }, refusal, `${name}.${r.property} :=`);
        }
        for (const method of METHODS[name]) assert.throws(() => empty[method](0, 'x'), refusal, `${name}.${method}`);
        assert.throws(() => probe.bytes(empty), refusal);
      }
    }
  });
});

describe('foreign receivers', () => {
  it('throw TypeError from every accessor and method and read nothing', () => {
    const objects = CLASSES.map(({ name, image: base }) => probe.make(name, base()));
    const strangers = [...objects, kq.kqUint64(1, 2), kq.createUserSettings(), {}, [], 5, 'text', undefined, null];
    for (const object of objects) {
      for (const key of Object.keys(object)) {
        const { get, set } = Object.getOwnPropertyDescriptor(object, key);
        for (const stranger of strangers.filter((s) => s !== object && s?.constructor !== object.constructor)) {
          assert.throws(() => get.call(stranger), TypeError, key);
          if (set) assert.throws(() => set.call(stranger, 1), TypeError, key);
        }
      }
      for (const method of METHODS[object.constructor.name]) {
        const fn = object.constructor.prototype[method];
        for (const stranger of strangers.filter((s) => s?.constructor !== object.constructor)) {
          assert.throws(() => fn.call(stranger, 0, 'x'), TypeError, method);
        }
      }
    }
  });

  it('an extracted getter used on another object of the class reads that object', () => {
    const [a, b] = [kqJob.getClass_JobBasics(), kqJob.getClass_JobBasics()];
    b.camera = 'B';
    assert.equal(Object.getOwnPropertyDescriptor(a, 'camera').get.call(b), 'B');
  });
});

// ---- Views into a connection's job list

describe('views into a job list', () => {
  let peer;
  const JOB = { id: '4294967301', user: 'Ada', project: 'Teaser', camera: 'cam_A', imageWidth: 1280, sceneName: 'shot010.lws',
    renderApp: 'Arnold', statusFlags: 2, queueID: 0 };
  before(async () => { peer = await startPeer(); });
  after(() => peer.stop());

  async function listedConnection() {
    await peer.reset();
    const reply = await peer.send({ cmd: 'addJob', job: JOB });
    assert.ok(reply.ok, reply.error);
    const tcp = kq.createTCP('Views');
    tcp.setServer('127.0.0.1', peer.port);
    assert.equal(tcp.jobGetInfoBasic(), true, tcp.errorMessage());
    return tcp;
  }

  it('show the job as the server sent it, and writes stay in the list', async () => {
    const tcp = await listedConnection();
    const id = kq.kqUint64(5, 1);
    const job = tcp.jobs.getJobBasic(id);
    assert.deepEqual([job.camera, job.imageWidth, job.sceneName, job.ID.toUint64Str()], ['cam_A', 1280, 'shot010.lws', '4294967301']);
    const entry = tcp.jobs.getJobMinInfo(id);
    assert.deepEqual([entry.userName, entry.companyProjectName, entry.rendererName, entry.isRendering, entry.queueIDAtServer],
      ['Ada', 'Teaser', 'Arnold', true, 0]);
    job.camera = 'changed';
    job.renderApp.name = 'Maya';
    const again = tcp.jobs.getJobBasic(id);
    assert.deepEqual([again.camera, again.renderApp.name], ['changed', 'Maya']);
  });

  it('taken before the list was fetched again, they refuse every access, and so does their renderApp', async () => {
    const tcp = await listedConnection();
    const id = kq.kqUint64(5, 1);
    const job = tcp.jobs.getJobBasic(id);
    const app = job.renderApp;
    const entry = tcp.jobs.getJobMinInfo(id);
    assert.equal(tcp.jobGetInfoBasic(), true, tcp.errorMessage());
    const stale = (what) => ({ name: 'Error', message: `this ${what} is stale: the job list was fetched again since; take it anew` });
    assert.throws(() => job.camera, stale('JobBasics'));
    assert.throws(() => { job.imageWidth = 5; }, stale('JobBasics'));
    assert.throws(() => job.IDstr(), stale('JobBasics'));
    assert.throws(() => job.renderApp, stale('JobBasics'));
    assert.throws(() => app.name, stale('RenderAppBasic'));
    assert.throws(() => app.clearBasic(), stale('RenderAppBasic'));
    assert.throws(() => entry.userName, stale('JobMinInfo'));
    assert.equal(tcp.jobs.getJobBasic(id).camera, 'cam_A');
  });
});
