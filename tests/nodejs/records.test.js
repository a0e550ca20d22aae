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

// The basics of a job, as every job record opens.
const BASICS = [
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
];

const SUBMIT = (base) => [
  ['notifyFinishParam', 'i8', base + 5156, 'Int32'],
  ['notifyFinishWhen', 'u8', base + 5157, 'Int32'],
  ['notifyFinishClientName', 'wide:150', base + 4850, 'String'],
  ['priority', 'i8', base + 5162, 'Int32'],
  ['seqDivMin', 'u16', base + 5158, 'Int32'],
  ['seqDivMax', 'u16', base + 5160, 'Int32'],
  ['timeToEnable', 'date', base + 9872, 'Date'],
  ['prePostCommandMax', 'u8', base + 7724, 'Int32'],
  ['customOptionsMax', 'u8', base + 9572, 'Int32'],
  ['userName', 'wide:25', base + 4208, 'String'],
  ['customSeqName', 'wide:50', base + 4370, 'String'],
  ['customShotName', 'wide:50', base + 4476, 'String'],
  ['customVersionName', 'wide:50', base + 4582, 'String'],
  ['companyProjectName', 'wide:50', base + 4688, 'String'],
  ['notifyFinish', 'wide:25', base + 4794, 'String'],
];

const JOB_BASICS = [...BASICS, ...SEQUENCE(24980)].map(row);
const SETTINGS_ONLY = [...SUBMIT(0), ...SEQUENCE(0)].map(row);

// What the server learns while a job runs; every setter throws its text on a wrong type.
const RUN_INFO = [
  ['submitMachine', 'wide:25', 34996, 'String', 'submitMachine expects String (Machine that submitted the job)'],
  ['seqDivideEnabled', 'bool', 35060, 'Boolean', 'seqDivideEnabled expects Boolean '],
  ['disabled', 'bool', 35061, 'Boolean', 'disabled expects Boolean '],
  ['jobFilesFolderName', 'wide:250', 53064, 'String', 'jobFilesFolderName expects String '],
  ['localTexturesCount', 'i32', 53572, 'Int32', 'localTexturesCount expects Int32 '],
  ['localTexturesSizeMB', 'i32', 53576, 'Int32', 'localTexturesSizeMB expects Int32 '],
  ['errorCountServer', 'i8', 53738, 'Int32', 'errorcountserver expects Int32 '],
  ['errorCount', 'i8', 53739, 'Int32', 'errorcount expects Int32 '],
  ['logCount', 'i16', 54340, 'Int32', 'logCount expects Int32 '],
  ['infoTotalSend', 'i16', 75776, 'Int32', 'infoTotalSend expects Int32 '],
  ['infoTotalCrashed', 'i16', 75778, 'Int32', 'infoTotalCrashed expects Int32 '],
  ['infoTotalAborted', 'i16', 75780, 'Int32', 'infoTotalAborted expects Int32 '],
  ['infoAverageClients', 'f32', 75812, 'Number', 'infoAverageClients expects Number '],
  ['infoAverageClientPS', 'f32', 75816, 'Number', 'infoAverageClientps expects Number '],
  ['infoAverageFrameTime', 'i32', 75820, 'Int32', 'infoAverageFrameTime expects Int32 '],
  ['infoAnalyse_done', 'bool', 75824, 'Boolean', 'infoanalyse_done expects Boolean '],
  ['infoAnalyse_error', 'u8', 75825, 'Number', 'infoanalyse_error expects Number '],
  ['infoAnalyse_warning', 'u8', 75826, 'Number', 'infoanalyse_warning expects Number '],
  ['infoAnalyse_info', 'u8', 75827, 'Number', 'infoanalyse_info expects Number '],
  ['infoTotalLimitsReached', 'i16', 75784, 'Int32', 'infototallimitsreached expects Int32 '],
  ['lastSettingsChanged', 'date', 75896, 'Date', 'lastsettingschanged expects Date '],
  ['lastInfoChanged', 'date', 75904, 'Date', 'lastinfochanged expects Date '],
  ['lastErrorEmail', 'date', 75912, 'Date', 'lastErrorEmail expects Date '],
  ['rendertime_seconds', 'i64', 75828, 'Int32', 'rendertime_seconds expects Int32 '],
  ['renderTime_PS', 'i64', 75836, 'Int32', 'rendertime_ps expects Int32 '],
  ['renderTime_Ghz_h', 'f32', 75844, 'Number', 'rendertime_ghz_h expects Number '],
  ['framesDone', 'i32', 75920, 'Int32', 'framesdone expects Int32 '],
  ['status', 'u8', 75929, 'Int32', 'status expects Int32 '],
  ['timeFinished', 'date', 75932, 'Date', 'timeFinished expects Date '],
  ['userApproved', 'bool', 75940, 'Boolean', 'userApproved expects Boolean '],
  ['scriptPreviewExecuted', 'bool', 75944, 'Boolean', 'scriptpreviewexecuted expects Boolean '],
  ['previewStart', 'i32', 75960, 'Int32', 'previewstart expects Int32 '],
  ['rendertime_remaining_seconds', 'i64', 77316, 'Int32', 'rendertime_remaining_seconds expects Int32 '],
  ['renderTime_remaining_PS', 'i64', 77324, 'Int32', 'rendertime_remaining_ps expects Int32 '],
  ['framesLeft', 'i32', 77332, 'Int32', 'framesleft expects Int32 '],
  ['framesTotal', 'i32', 77336, 'Int32', 'framesTotal expects Int32 '],
  ['framesTotalNonMulti', 'i32', 77340, 'Int32', 'framestotalnonmulti expects Int32 '],
  ['framesPlaceholderFound', 'i32', 77344, 'Int32', 'framesplaceholderfound expects Int32 '],
  ['framesUnAssignedFoundNr', 'i32', 77360, 'Int32', 'framesunassignedfoundnr expects Int32 '],
  ['lastFrameDone', 'i32', 77348, 'Int32', 'lastframedone expects Int32 '],
  ['clientsRenderingCount', 'i16', 77404, 'Int32', 'clientsrenderingcount expects Int32 '],
  ['averageMemoryUsage', 'i32', 77352, 'Int32', 'averagememoryusage expects Int32 '],
  ['fileserverTimeDifference', 'u16', 77406, 'Int32', 'fileservertimedifference expects Int32 '],
  ['fileserverTimeDifferenceOffset', 'i16', 77408, 'Int32', 'fileservertimedifferenceoffset expects Int32 '],
  ['check_interval', 'i32', 77380, 'Int32', 'check_interval expects Int32 '],
  ['check_lastExecution', 'date', 77364, 'Date', 'check_lastexecution expects Date '],
  ['check_next_seconds', 'i32', 77384, 'Int32', 'check_next_seconds expects Int32 '],
  ['nextCheck', 'date', 77372, 'Date', 'nextCheck expects Date '],
  ['clientNeed', 'f32', 77388, 'Int32', 'clientneed expects Int32 '],
  ['isRendering', 'bool', 77413, 'Boolean', 'isrendering expects Boolean '],
  ['queueIDAtServer', 'i32', 77356, 'Int32', 'queueidatserver expects Int32 '],
  ['foldersearchtime', 'u16', 77410, 'Int32', 'foldersearchtime expects Int32 '],
];

// A full job record: the sequence settings first, then the submit settings, the basics and
// the run-time information.
const JOB_SEND = [...SEQUENCE(24980), ...SUBMIT(24980), ...BASICS, ...RUN_INFO].map(row);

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
  { name: 'JobSend', rows: JOB_SEND, size: 77468, image: () => image('jobsend_sequence.bin') },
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
const clientNumbers = 'clientAssigned_Set expects a client number from 0 to 1499';
ARGUMENT_ERRORS.JobSend = [
  ['clientAssigned', ['1'], 'clientAssigned expects Int32 (clientNumber)'],
  ['clientAssigned_Set', [3], 'clientAssigned_Set expects Int32, Int32 (clientNumber, Value)'],
  ['clientAssigned_Set', [3, true], 'clientAssigned_Set expects Int32, Int32 (clientNumber, Value)'],
  ['clientAssigned_Set', [1500, 1], clientNumbers],
  ['clientAssigned_Set', [-1, 0], clientNumbers],
  ['clientValue_Get', [3], 'clientValue_Get expects Int32, Int32 (clientNumber, valueID)'],
  ['fileNumber2jobNumber', [12, 1.5], 'fileNumber2jobNumber expects Number, Int32 (filenumber, MultiFrameID)'],
  ['fileNumber2jobNumber', ['12', 0], 'fileNumber2jobNumber expects Number, Int32 (filenumber, MultiFrameID)'],
  ['jobNumber2fileNumber', [1.5], 'jobNumber2fileNumber expects Int32 (jobNumber)'],
  ['jobNumber2multiID', ['3'], 'jobNumber2multiID expects Int32 (jobNumber)'],
  ['previewID2FrameNr', [], 'previewID2FrameNr expects Int32 (id)'],
  ['previewFilenameThumbnail', [null], 'previewFilenameThumbnail expects Int32 (id)'],
  ['previewFilenameRGB', [2 ** 31], 'previewFilenameRGB expects Int32 (id)'],
  ['previewFilenameA', [], 'previewFilenameA expects Int32 (id)'],
  ...ARGUMENT_ERRORS.JobBasics,
  ...ARGUMENT_ERRORS.SettingsOnly.filter(([method]) => method.startsWith('kq')),
];

const CUSTOM_DATA_METHODS = ['customData_Str', 'customDataSet_Str', 'customData_UserInfo', 'customDataSet_UserInfo',
  'customDataGet_maxIDs', 'customData_StrByID', 'customDataSet_StrByID', 'customData_NameByID',
  'customData_AllAsString', 'customData_ClearAll'];
const METHODS = {
  JobSend: ['clientAssigned', 'clientAssigned_Set', 'clientValue_Get', 'fileNumber2jobNumber', 'jobNumber2fileNumber',
    'jobNumber2multiID', 'previewID2FrameNr', 'previewFilenameThumbnail', 'previewFilenameRGB', 'previewFilenameA',
    'waitForPreID', 'waitForPreID_set', 'channelFileName', 'channelFileName_set', 'channelExtension',
    'channelExtension_set', 'IDstr', 'IDstrFull', 'sceneDisplayName', ...CUSTOM_DATA_METHODS,
    'splitImageFileInto_DirFileExt', 'kqOption', 'kqOption_Set', 'kqParam', 'kqParam_Set'],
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

describe('JobSend methods', () => {
  const sequenceJob = () => probe.make('JobSend', image('jobsend_sequence.bin'));
  const CLIENTS_AT = 35064;

  it('client entries: the flag byte of an entry by client number; numbers outside the 1,500 read false or undefined', () => {
    const job = sequenceJob();
    const before = probe.bytes(job);
    job.clientAssigned_Set(3, 7);
    job.clientAssigned_Set(1499, -1);
    job.clientAssigned_Set(0, 1);
    job.clientAssigned_Set(0, 0);
    const after = probe.bytes(job);
    const changed = [];
    for (let i = 0; i < after.length; i++) if (after[i] !== before[i]) changed.push([i, after[i]]);
    assert.deepEqual(changed, [[CLIENTS_AT + 3 * 12, 1], [CLIENTS_AT + 1499 * 12, 1]]);
    assert.deepEqual([job.clientAssigned(3), job.clientValue_Get(3, 0), job.clientValue_Get(3, 11), job.clientAssigned(0)],
      [true, 1, 1, false]);

    const bytes = image('jobsend_sequence.bin');
    bytes[CLIENTS_AT + 12 * 7] = 200;
    const fromOutside = probe.make('JobSend', bytes);
    assert.deepEqual([fromOutside.clientAssigned(7), fromOutside.clientValue_Get(7, 0)], [true, 200]);
    for (const client of [-1, 1500, 2 ** 31 - 1, -(2 ** 31)]) {
      assert.equal(job.clientAssigned(client), false, String(client));
      assert.equal(job.clientValue_Get(client, 0), undefined, String(client));
    }
  });

  // The record's own rules: job number n is frame n mod framesTotalNonMulti of image set
  // n / framesTotalNonMulti; a step of 0 counts as 1; without frames in a set (or with a
  // reversed sequence, counted negative) the answers stay defined.
  const NUMBERING = [
    { what: 'a sequence of 10 frames from 1, step 2',
      job: { seqStart: 1, seqStep: 2, seqFileOffset: 0, framesTotalNonMulti: 10, framesTotal: 30, imageMulti: 3 },
      toFile: [[3, 7, 0], [13, 7, 1], [25, 11, 2], [0, 1, 0]],
      toJob: [[7, 0, 3], [7.9, 1, 13], [7, 257, 13], [7, -255, 13], [0, 0, -1], [999, 0, 29]] },
    { what: 'frames 1 to 100 step 2, two images per frame',
      job: { seqStart: 1, seqEnd: 100, seqStep: 2, framesTotalNonMulti: 50, framesTotal: 100, imageMulti: 2 },
      toFile: [[51, 3, 1]], toJob: [[3, 1, 51], [12.7, 0, 6], [12, 0, 6], [2 ** 32 + 3, 1, 51]] },
    { what: 'no frames in a set', job: { seqStart: 1, seqStep: 2, framesTotalNonMulti: 0, framesTotal: 0, imageMulti: 0 },
      toFile: [[5, 11, 0], [-3, -5, 0]], toJob: [[1, 0, -1]] },
    { what: 'a step of 0', job: { seqStart: 1, seqStep: 0, framesTotalNonMulti: 10, framesTotal: 10, imageMulti: 0 },
      toFile: [[13, 4, 1]], toJob: [[4, 0, 3], [40, 0, 9]] },
    { what: 'a reversed sequence', job: { seqStart: 10, seqEnd: 1, seqStep: 1, framesTotalNonMulti: -8,
      framesTotal: -8, imageMulti: 0 },
    toFile: [[3, 13, 0], [-11, 7, 1]], toJob: [[12, 0, -9], [9, 0, -1]] },
  ];

  it('number maps follow the record\'s rules, also on counters that would divide by zero', () => {
    for (const { what, job: fields, toFile, toJob } of NUMBERING) {
      const job = sequenceJob();
      Object.assign(job, fields);
      for (const [jobNumber, fileNumber, multiID] of toFile) {
        assert.deepEqual([job.jobNumber2fileNumber(jobNumber), job.jobNumber2multiID(jobNumber)], [fileNumber, multiID],
          `${what}: job number ${jobNumber}`);
      }
      for (const [fileNumber, multiID, jobNumber] of toJob) {
        assert.equal(job.fileNumber2jobNumber(fileNumber, multiID), jobNumber, `${what}: file ${fileNumber}/${multiID}`);
      }
      for (const id of [-3, -1, 0, 1, 3, 4, 9]) {
        assert.equal(typeof job.previewID2FrameNr(id), 'number');
        assert.match(job.previewFilenameRGB(id), /^X:\\jobs\\A1\\p-?\d{5}\.jpg$/);
      }
    }
  });

  it('preview names: the folder of the job\'s files and the file number of the preview\'s frame', () => {
    const job = sequenceJob();
    Object.assign(job, { framesTotalNonMulti: 50, framesTotal: 100 });
    assert.equal(job.previewID2FrameNr(3), 51);
    assert.deepEqual([job.previewFilenameThumbnail(3), job.previewFilenameRGB(3), job.previewFilenameA(3)],
      ['X:\\jobs\\A1\\p00003_t.jpg', 'X:\\jobs\\A1\\p00003.jpg', 'X:\\jobs\\A1\\p00003_a.jpg']);
    // A folder name the farm wrote keeps every character.
    const bytes = image('jobsend_sequence.bin');
    bytes.writeUInt16LE(7, 53064);
    bytes.write('D:\\Jöbs', 53068, 'utf16le');
    const farmWritten = probe.make('JobSend', bytes);
    Object.assign(farmWritten, { framesTotalNonMulti: 50, framesTotal: 100 });
    assert.equal(farmWritten.previewFilenameA(3), 'D:\\Jöbs\\p00003_a.jpg');
  });

  it('the shared methods act on the basics and on the settings inside the job record', () => {
    const bytes = image('jobsend_sequence.bin');
    const job = probe.make('JobSend', bytes);
    const basics = probe.make('JobBasics', bytes.subarray(0, 29184));
    assert.deepEqual([job.IDstr(), job.IDstrFull(), job.sceneDisplayName()],
      [basics.IDstr(), basics.IDstrFull(), basics.sceneDisplayName()]);
    const before = probe.bytes(job);
    job.kqOption_Set(7, true);
    job.kqParam_Set(5, -2);
    job.customDataSet_Str('Renderer', 'vray');
    const after = probe.bytes(job);
    assert.deepEqual([job.kqOption(7), job.kqParam(5), job.customData_Str('RENDERER')], [true, -2, 'vray']);
    assert.equal(after[24980 + 7725 + 7], 1);
    assert.equal(after.readInt32LE(24980 + 9880 + 20), -2);
    assert.deepEqual(after.subarray(24980 + 188, 24980 + 4200), image('customdata_renderer.bin'));
    assert.deepEqual(after.subarray(0, 24980 + 188), before.subarray(0, 24980 + 188), 'the basics stay');
    job.waitForPreID_set(1, 9);
    assert.deepEqual([probe.bytes(job)[3141], probe.bytes(job)[3143], job.maxWaitForPreID], [2, 9, 2]);
  });
});

// ---- Objects without a record, foreign receivers

const NO_RECORD = {
  JobSend: 'this JobSend has no job record',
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
