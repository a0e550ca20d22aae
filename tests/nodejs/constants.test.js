'use strict';
// The constant objects: those on the module's exports and those of every kqJob and KQGlobal
// object, compared key by key (order included) with the farm's tables written out below,
// descriptions with their double quotes; the exports in order; the two classes' objects.

const { describe, it } = require('node:test');
const assert = require('node:assert/strict');
const kq = require('./addon.js');

// ---- The farm's tables: [name, value, text between the description's quotes], where a
// trailing '\\0' is the backslash and zero the farm keeps before the closing quote; and
// the built objects: [name, value], the constants added after the build last.

const KQ_COMMAND = [
  ['kqcmdNone', 0, 'None'],
  ['kqcmdReloadAllConfig', 1, 'Reload all config'],
  ['kqcmdLogDebugMainOn', 2, 'Log DebugMain On'],
  ['kqcmdLogDebugJobsOn', 3, 'Log DebugJobs On'],
  ['kqcmdLogDebugJobChecksOn', 4, 'Log DebugJobChecks On'],
  ['kqcmdLogDebugThreadsOn', 5, 'Log DebugThreads On'],
  ['kqcmdLogDebugWebsiteOn', 6, 'Log DebugWebsite On'],
  ['kqcmdLogDebugNetworkOn', 7, 'Log DebugNetwork On'],
  ['kqcmdLogDebugMainOff', 8, 'Log DebugMain Off'],
  ['kqcmdLogDebugJobsOff', 9, 'Log DebugJobs Off'],
  ['kqcmdLogDebugJobChecksOff', 10, 'Log DebugJobChecks Off'],
  ['kqcmdLogDebugThreadsOff', 11, 'Log DebugThreads Off'],
  ['kqcmdLogDebugWebsiteOff', 12, 'Log DebugWebsite Off'],
  ['kqcmdLogDebugNetworkOff', 13, 'Log DebugNetwork Off'],
  ['kqcmdSetTime', 14, 'Change system time'],
  ['kqcmdLogDebugPluginsOn', 15, 'Log DebugPlugins On'],
  ['kqcmdLogDebugDetailedOn', 16, 'Log DebugDetailed On'],
  ['kqcmdLogDebugPluginsOff', 17, 'Log DebugPlugins Off'],
  ['kqcmdLogDebugDetailedOff', 18, 'Log DebugDetailed Off'],
  ['kqcmdLogThreadStatus', 19, 'Log thread status'],
  ['kqcmdLogDebugPythonOn', 20, 'Log DebugPlugins On'],
  ['kqcmdLogDebugPythonOff', 21, 'Log DebugPlugins Off'],
  ['kqcmdReloadAllConfig_ServerOnly', 22, 'Reload all config - Server only'],
  ['kqcmdReloadClientsIni', 23, 'Reload server cfg and clients.ini'],
];
const SERVER_COMMAND = [
  ['sNone', 0, 'None'],
  ['sRestartServer', 1, 'Restart Server'],
  ['sRestartClients', 2, 'Restart all Clients'],
  ['sShutdownServer', 3, 'Shutdown Server'],
  ['sRestartServerAndClients', 4, 'Restart Server and Clients'],
  ['sShutdownServerAndClients', 5, 'Shutdown Server and Clients'],
  ['sShutdownClients', 6, 'Shutdown Clients'],
  ['sCollectDebugFull', 7, 'Collect debug information for all jobs'],
  ['sBlockLicense', 8, 'Block License for Artist'],
  ['sReturnLicense', 9, 'Return License from Artist'],
  ['sDebugJobs', 10, 'Debug Jobs of X'],
  ['sLogWOLStatus', 11, 'Log auto-WOL status'],
];
const KQ_OPTIONS = [
  ['kqoAbortLowJobs', 0, 'Abort Jobs with Lower Priority\\0'],
  ['kqoIgnoreCrashes', 1, 'Ignore Crashes\\0'],
  ['kqoAutoApprove', 2, 'Auto Approve Job\\0'],
  ['kqoSendSMS_Deprecated', 3, 'unused'],
  ['kqoPreviewRendering', 4, 'Render Preview First\\0'],
  ['kqoNoWebsiteJpegs', 5, 'Do Not Show Preview Jpegs\\0'],
  ['kqoNoFrameChecking', 6, 'Do Not Check For Frames\\0'],
  ['kqoLittleJob', 7, 'Little Job\\0'],
  ['kqoMultipleInstances_DeprecatedB', 8, 'unused'],
  ['kqoKeepSceneOpen', 9, 'Keep Scene Open'],
  ['kqoAllowToDeleteCrashedFrame', 10, 'Allow to Delete Crashed Frames\\0'],
  ['kqoLocalSceneCopy', 11, 'Allow Local Scene Copy\\0'],
  ['kqoTextureReplacements', 12, 'Allow Texture Replacement\\0'],
  ['kqoLocalRenderOut', 13, 'Allow Local Render Out\\0'],
  ['kqoPreviewGamma22', 14, 'Preview Gamma 2.2\\0'],
  ['kqoCropEXR', 15, 'Crop EXR\\0'],
  ['kqoMultiOSScene', 16, 'Multi OS Scenes\\0'],
  ['kqoNoProcessTreeCheck', 17, 'No Process Tree Check\\0'],
  ['kqoOverwriteExisting', 18, 'Overwrite existing files\\0'],
  ['kqoNoFreezeDetection', 19, 'No Freeze Detection\\0'],
  ['kqoIsGPURender', 20, 'GPU required\\0'],
  ['kqoDisStartToEnd', 21, 'Distribute Start To End\\0'],
  ['kqoPreviewContiguous', 22, 'Preview- Contiguous Frames\\0'],
  ['kqoAutoRequiredMem', 23, 'Auto-get Required Memory\\0'],
  ['kqoIsOverrideSize_Deprecated', 24, 'Override Image Size Deprecated\\0'],
  ['kqoIsOverrideType_Deprecated', 25, 'Override Image Type Deprecated\\0'],
  ['kqoNoPerFrameLoop', 26, 'No Frame by Frame Loop\\0'],
  ['kqoOverrideImageSize_Deprecated', 27, 'Override Image Size\\0'],
  ['kqoLogWorkload', 28, 'Log Render Workload\\0'],
];
const KQ_PARAM = [
  ['kqpPreviewNumberOfFrames', 0, 'Number of Preview frames\\0'],
  ['kqpMaxClientsAtATime', 1, 'Max Clients At A Time\\0'],
  ['kqpRequiredMemoryGB', 2, 'Required Memory (GB)\\0'],
  ['kqpMaxFrameTime', 3, 'Max Frame Time (minutes)\\0'],
  ['kqpMinFileSizeKb', 4, 'Min File Size Kb\\0'],
  ['kqpMaxCrashes', 5, 'Max Crashes\\0'],
  ['kqpMaxLimitsReached', 6, 'Max Thresholds\\0'],
  ['kqpVerboseLevel', 7, 'Render Verbose\\0'],
  ['kqpRenderQuality', 8, 'Render Quality\\0'],
  ['kqpColor', 9, 'Color\\0'],
  ['kqApproveJob', 10, 'Approve Job\\0'],
  ['kqReExecute', 11, 'Re-Execute Job After Hours\\0'],
  ['kqpMultipleInstances', 12, 'Start Multiple Instances\\0'],
  ['kqpOverrideImageWidth', 13, 'Override Image Width\\0'],
  ['kqpOverrideImageHeight', 14, 'Override Image Height\\0'],
  ['kqpOverrideCoreCount', 15, 'Restrict Core Count\\0'],
  ['kqpOverrideMemoryGB', 16, 'Restrict Memory (GB)\\0'],
];
const CLIENT_COMMAND = [
  ['cNone', 0, 'None'],
  ['cAbortUNKNOWN', 1, 'Abort'],
  ['cEnable', 2, 'Enable'],
  ['cDisable', 3, 'Disable'],
  ['cAllowLittle', 4, 'Allow little jobs'],
  ['cForbitLittle', 5, 'Forbit little jobs'],
  ['cUseWorking', 6, 'Respect working hours'],
  ['cIgnoreWorking', 7, 'Ignore working hours'],
  ['cRestartClientExe', 8, 'Restart client executable'],
  ['cWOL', 9, 'Wake up On Lan'],
  ['cRestartMachine', 10, 'Restart machine'],
  ['cRestartMachineForce', 11, 'Force restart machine'],
  ['cShutdownMachine', 12, 'Shutdown machine'],
  ['cShutdownMachineForce', 13, 'Force shutdown machine'],
  ['cWait15', 14, 'Wait'],
  ['cAbortDisable', 15, 'Abort & Disable'],
  ['cIgnoreCPU', 16, 'Ignore current CPU usage'],
  ['cReserveCPUInteractive', 17, 'Reserve CPU for interactive user'],
  ['cUseCPUInteractive', 18, "No 'Reserve CPU for interactive user'"],
  ['cShutdownClientAndService', 19, 'Shutdown client and Service'],
  ['cReloadClientConfig', 20, 'Reload client config'],
  ['cReloadUserConfig', 21, 'Reload user config'],
  ['cReloadGlobalConfig', 22, 'Reload global config'],
  ['cReloadAllConfig', 23, 'Reload all config'],
  ['cConfigSearchForApplications', 24, 'Search for render applications'],
  ['cUpdateServiceCfg', 25, 'Update service config'],
  ['cInstallPlugins', 26, '(re-)Install Artist Workstation (kqSubmit Plugins, ...)'],
  ['cInstallService', 27, '(re-)Install kqService'],
  ['cShutdownClient', 28, 'Shutdown kqClient'],
  ['cAbortOnReset', 29, 'Abort on Reset'],
  ['cConfigSearchForApplicationsDelete_deprecated', 30, 'Deprecated - Clear & renew render apps'],
  ['cTimeSync', 31, 'Sync time with kqServer'],
  ['cShowProcessTree', 32, 'Show process tree'],
  ['cAbortAfterFrame', 33, 'Abort after frame'],
  ['cAbortAfterFrameDisable', 34, 'Abort after Frame & Disable'],
  ['cInstallAll', 35, '(re-)Install All (kqService, Plugins, Startmenu, ...)'],
  ['cDoSpeedTest', 36, 'Speedtest'],
  ['cDevDebug', 37, 'Dev Debug'],
  ['cAbortNDeassign', 38, 'Abort & Deassign All'],
  ['cAbortReservedClient', 39, 'Abort - Reserved Client'],
  ['cAbortWorkinghours', 40, 'Abort - Working Hours'],
  ['cAbortHighPriority', 41, 'Abort - High Priority Job'],
  ['cAbortkqControl', 42, 'Abort - kqControl'],
  ['cAbortAverage', 43, 'Abort - Averaging'],
  ['cAbortLicenseBlock', 44, 'Abort - Free License'],
  ['cAbortLocalMachine', 45, 'Abort - Local Artist'],
  ['cAbortSystemMem', 46, 'Abort - System memory low'],
  ['cAbortFreeze', 47, 'Abort - renderer frozen'],
  ['cAbortHighCPU', 48, 'Abort - high artist CPU usage'],
  ['cAbortFrameTime', 49, 'Abort - max frame time exceeded'],
  ['cAbortJobDelete', 50, 'Abort - Job Deleted'],
  ['cAbortJobDisabled', 51, 'Abort - Job Disabled'],
  ['cResetIdleTime', 52, 'Reset idle time'],
  ['cCommandLine', 53, 'Custom Commandline'],
  ['cAbortLogError', 54, 'Abort - Error found in render log'],
  ['cRestartMachineForce6Hours', 55, 'Force restart machine (6 hours)'],
  ['cUnInstallAll', 56, 'Un-Install All (kqService, Plugins, Startmenu, ...)'],
  ['cAbortAfterFrameShutdown', 57, 'Abort after Frame & Shutdown'],
  ['cRestartMachineAfterRender', 58, 'Restart machine after render segment finished'],
  ['cShutdownMachineAfterRender', 59, 'Shutdown machine after render segment finished'],
  ['cCommandLineArtist', 60, 'Custom Commandline for artist'],
];
const LOG_MESSAGE = [
  ['lUnknown', 0], ['lAbortedReservedClients', 1], ['lEnable', 2], ['lDisable', 3], ['lDisableAbort', 4],
  ['lApprove', 5], ['lDisApprove', 6], ['lDelete', 7], ['lAbort', 8], ['lCheck', 9], ['lReset', 10],
  ['lResetNDelete', 11], ['lChangeClientAssignment', 13], ['lClientRenderSuccessful', 14],
  ['lClientRenderAborted', 15], ['lAutoDeleteAfterDays', 17], ['lFramesDeleted', 18], ['lAllFramesAssigned', 19],
  ['lSeqDivAdjusted', 20], ['lReceiveJob', 21], ['lChangeSettings', 22], ['lDeleteFinished_deprecated', 23],
  ['lDeleteDisabled_deprecated', 24], ['lClearErrormessages', 25], ['lsetSoftX32', 26], ['lsetSoftX64', 27],
  ['lsetSoftXAll', 28], ['lmoveJobs', 29], ['lmarkFinished', 30], ['lDeassignClients', 31], ['lEmitChange', 32],
  ['lExportDebug', 33], ['lClientRenderAbortedLowMem', 34], ['lClientRenderAbortedFrozen', 35],
  ['lClientRenderError', 36], ['lClientWait', 37], ['lClientRenderAbortedHighCpu', 38], ['lAbortedFrameTime', 39],
  ['lAbortLowPriority', 40], ['lClientSegmentLessThanXs', 41], ['lClearErrormessagesEnable', 42], ['lFirstCheck', 43],
  ['lClientRenderAbortedWorkinghours', 44], ['lClientRenderAbortedProcessFound', 45],
  ['lClientRenderAbortedReservedClient', 46], ['lClientRenderAbortedHighPriorityJob', 47],
  ['lClientRenderAbortedkqControl', 48], ['lClientRenderAbortedAveraging', 49],
  ['lClientRenderAbortedLicenseBlock', 50], ['lClientRenderAbortedLocalMachine', 51], ['lDisableManyCrashes', 52],
  ['lDisableNoFrames', 53], ['lDisableNoOutputDir', 54], ['lDisableUNCFailed', 55], ['lDisableNoDriveSpace', 56],
  ['lClientAssignmentLost', 57], ['lClientAssignmentWrong', 58], ['lViewJobInfo', 59], ['lClientKSOClose', 60],
  ['lClientRenderAbortedDisabled', 61], ['lChangeSettingsSequence', 62], ['lWaitForFinished', 63],
  ['lDisableManyLimitsReached', 64], ['lAutoDeleteMaxReached', 65], ['lCrashedKSOLogError', 66], ['lDevDebugJob', 67],
  ['lSetStatePostRenderScript', 68], ['lSetStateFinishedScript', 69], ['lReassignDeassigned', 70],
  ['lClientRenderSuccessfulNoFrames', 71], ['lFrameSendTooManyTimes', 72], ['lDisable3TimesMoreSend', 73],
  ['lStatusChange', 74], ['lStatusChangeRequest', 75], ['lSetParentjobFrameSet', 76],
];
const STATUS = [
  ['sNone', 0], ['sFirstCheck', 20], ['sWaitForJobs', 40], ['sScriptPreRender', 60], ['sPreviewRender', 80],
  ['sWaitForApprovalMain', 100], ['sMainRender', 120], ['sScriptPostRender', 140], ['sWaitForApprovalDone', 160],
  ['sScriptFinished', 180], ['sFinished', 200], ['sScriptAfterPreview', 90], ['sWaitForJobsAfterPreview', 110],
];
const EXECUTE_JOB_TYPE = [
  ['none', 0], ['once', 1], ['eachClient', 2], ['perFrame', 3],
];
const LOG_LVL = [
  ['critical', 0], ['error', 1], ['warning', 2], ['info', 3], ['progress', 4], ['debug', 10],
];
const CLIENT_STATUS_LIST = [
  ['sOff', 0], ['sFree', 1], ['sDisabled', 2], ['sRendering', 3], ['sRenderingSuccessful', 4], ['sAborted', 5],
  ['sCrashed', 6], ['sDisabledAllowLittle', 7], ['sRenderingStarting', 8], ['sNoLicense', 9],
  ['sPermanentCrashed', 10], ['sClientFreeze', 11], ['sAbortedDisable', 12], ['sAbortedLowMemory', 13],
  ['sAbortedFrozen', 14], ['sAbortedHighUserCPU', 15], ['sAbortedFrameTime', 16], ['sAbortedWorkinghours', 17],
  ['sAbortedReservedClient', 18], ['sAbortedHighPriority', 19], ['sAbortedkqControl', 20], ['sAbortedAverage', 21],
  ['sAbortedLicenseBlock', 22], ['sAbortedLocalMachine', 23], ['sAbortedProcessFound', 24],
  ['sRenderingSuccessfulNoNewJob', 25], ['sDisabledWorkinghours', 26], ['sDisabledWorkinghoursAllowLittle', 27],
  ['sDisabledKeepDisabled', 28], ['sCrashedKSOLogError', 29],
];
const CLIENT_STATUS_JOB = [
  ['sjNone', 0], ['sjHighCpuUsage', 1], ['sjWorkingHours', 2], ['sjSatelliteRendering', 3], ['sjWait', 4],
  ['sjLowMemory', 5], ['sjInWOL', 6], ['sjUserLoggedOff', 7], ['sjShutdown', 8], ['sjInWOLBroken', 9],
  ['sjAbortProcess', 10], ['sjClientOff', 11], ['sjClientLost', 12], ['sjUITakeOver', 13], ['sjDeferMode', 14],
  ['sjVmBooting', 15], ['sjVmCreating', 16], ['sjMacRestart', 17], ['sjMacShutdown', 18], ['sjAppRestart', 19],
  ['sjAppShutdown', 20], ['sjShutdownExtern', 21],
];
const PLUGIN_RETURN = [
  ['rUnknownError', 0], ['rSuccessful', 1], ['rFileNotFound', 2], ['rFileFailedToOpen', 3], ['rUnsupportedFormat', 4],
  ['rKQDataVersionConflict', 5], ['rCError', 6], ['rMemError', 7], ['rPluginFileMissing', 8], ['rPluginLoadError', 9],
  ['rSuccessfulIgnoreNoJobs', 10], ['rOtherError', 11], ['rWrongFileSize', 12], ['rNoImageDimensions', 13],
  ['rDataError', 14], ['rImageDimensionsToLarge', 15], ['rRequireFullLoad', 16], ['rNoPluginforFileType', 17],
  ['rPythonError', 18], ['rFileSizeToSmall', 19], ['rDebugCompile', 20], ['rIsPlaceHolderFile', 21],
  ['rFileFailedToSave', 22], ['rSuccessfulRetryLoad', 23], ['rFileBuffertoSmall', 24], ['rNoImageOutput', 25],
  ['rAbsolutePathsRequired', 26], ['rLoadEndOfFileOnly', 27], ['rSuccessfulPython', 28],
];
const DATA_IDS = [
  ['jlNone', 0], ['jlMinInfo', 1], ['jlBasic', 2], ['jlSend', 3],
];
const SORT_IDS = [
  ['sQueue', 0], ['sUser', 1], ['sDateSend', 2], ['sPriority', 3], ['sProject', 4], ['sCustomName', 5],
  ['sRenderApp', 6], ['sApproved', 7], ['sFramesLeft', 8], ['sFramesDone', 9], ['sTimeRemaining', 10],
  ['sStatus', 11], ['sScene', 12], ['sLayer', 13], ['sCamera', 14], ['sFrameTime', 15],
];
const FILTER_IDS = [
  ['isIdle', 1], ['isRendering', 2], ['isDisabled', 4], ['isWaitFor', 8], ['isFinished', 16], ['isAll', 255],
];

// ---- What the objects must be

// A listed table: the constants, then the total (when it has one), then `properties`.
function listed(rows, totalName) {
  const object = {};
  const properties = {};
  for (const [name, value, text] of rows) {
    object[name] = value;
    properties[value] = { name, value, description: `"${text}"` };
  }
  if (totalName) object[totalName] = rows.length;
  object.properties = properties;
  return object;
}

// A built object: its constants without descriptions, `properties`, then those added after
// the build (the last `added` rows).
function built(rows, added = 0) {
  const object = {};
  const properties = {};
  const keep = rows.slice(0, rows.length - added);
  for (const [name, value] of keep) object[name] = value;
  object.properties = properties;
  for (const [name, value] of rows.slice(keep.length)) object[name] = value;
  for (const [name, value] of rows) properties[value] = { name, value };
  return object;
}

// Keys and values in order, all the way down: equal forms are equal key by key.
const form = (value) => (value !== null && typeof value === 'object'
  ? Object.keys(value).map((key) => [key, form(value[key])]) : value);

const EXPORTED = {
  KQCommand: listed(KQ_COMMAND),
  ServerCommand: listed(SERVER_COMMAND),
  _dataIDs: built(DATA_IDS),
  _sortIDs: built(SORT_IDS),
  _filterIDs: built(FILTER_IDS, 1),
};
const OF_KQJOB = {
  _logMessage: listed(LOG_MESSAGE.map(([name, value]) => [name, value, ''])),
  _kqOptions: listed(KQ_OPTIONS, 'kqoTotalkqOptions'),
  _kqParam: listed(KQ_PARAM, 'kqpTotalkqParameter'),
  _Status: built(STATUS, 2),
};
const OF_KQGLOBAL = {
  ClientCommand: listed(CLIENT_COMMAND, 'cTotalClientCommands'),
  executeJobType: built(EXECUTE_JOB_TYPE),
  logLvL: built(LOG_LVL, 1),
  ClientStatusList: built(CLIENT_STATUS_LIST),
  ClientStatusJob: built(CLIENT_STATUS_JOB),
  pluginReturn: built(PLUGIN_RETURN),
};

function assertConstants(owner, expected) {
  assert.deepEqual(Object.keys(owner), Object.keys(expected));
  for (const [key, object] of Object.entries(expected)) assert.deepEqual(form(owner[key]), form(object), key);
}

describe('the exports', () => {
  it('are the constant objects, then the factories, each a function of its own name', () => {
    const factories = ['_kqTCP', 'createTCP', 'createUserSettings', 'createKQJob', 'datafiles', 'kqGlobal', 'kqUint64'];
    assert.deepEqual(Object.keys(kq), [...Object.keys(EXPORTED), ...factories]);
    for (const name of factories) {
      assert.equal(typeof kq[name], 'function', name);
      assert.equal(kq[name].name, name);
    }
  });

  it('hold the farm\'s commands, data levels, sort keys and status-filter bits', () => {
    assertConstants(Object.fromEntries(Object.keys(EXPORTED).map((key) => [key, kq[key]])), EXPORTED);
    const { properties } = kq.KQCommand;
    assert.deepEqual(properties[23], { name: 'kqcmdReloadClientsIni', value: 23,
      description: '"Reload server cfg and clients.ini"' });
    assert.equal(properties[20].description, properties[15].description);
    assert.deepEqual(Object.keys(kq._filterIDs.properties), ['1', '2', '4', '8', '16', '255']);
  });
});

describe('kqJob objects', () => {
  it('carry the job log types, options, parameters and status values', () => {
    const job = kq.createKQJob();
    assert.equal(job.constructor.name, 'kqJob');
    assertConstants(job, OF_KQJOB);
    assert.equal(Object.keys(job._logMessage.properties).length, 75);
    assert.equal(job._logMessage.properties[12], undefined);
    assert.equal(job._kqOptions.properties.kqoAbortLowJobs, undefined);
    assert.equal(job._kqOptions.properties[0].description.length, 34);
    assert.equal(job._kqOptions.properties[0].description.slice(-3), '\\0"');
    assert.equal(job._kqOptions.properties[9].description.length, 17);
    assert.equal(job._kqOptions.properties[29], undefined);
  });

  it('are independent of each other and of the factory\'s arguments', () => {
    const [a, b] = [kq.createKQJob(), kq.createKQJob('ignored', 5)];
    assert.notEqual(a, b);
    assert.notEqual(a._Status, b._Status);
    a._Status.sNone = 99;
    delete a._kqOptions.properties;
    assertConstants(b, OF_KQJOB);
    assertConstants(new a.constructor(), OF_KQJOB);
    assertConstants(a.constructor(), OF_KQJOB);
  });

  it('make free-standing job records and settings, each a new object', () => {
    const job = kq.createKQJob();
    const { prototype } = job.constructor;
    assert.deepEqual(Object.getOwnPropertyNames(prototype).filter((n) => n !== 'constructor'),
      ['getClass_JobBasics', 'getClass_SettingsOnly']);
    const basics = job.getClass_JobBasics();
    const settings = job.getClass_SettingsOnly();
    assert.deepEqual([basics.constructor.name, settings.constructor.name], ['JobBasics', 'SettingsOnly']);
    assert.notEqual(job.getClass_JobBasics(), basics);
    basics.camera = 'cam';
    assert.equal(job.getClass_JobBasics().camera, '');
    for (const stranger of [kq.kqGlobal(), {}, basics, undefined]) {
      assert.throws(() => prototype.getClass_JobBasics.call(stranger), TypeError);
      assert.throws(() => prototype.getClass_SettingsOnly.call(stranger), TypeError);
    }
  });
});

describe('KQGlobal objects', () => {
  it('carry the client commands, execute kinds, log levels, client states and plug-in codes', () => {
    const global = kq.kqGlobal('ignored');
    assert.equal(global.constructor.name, 'KQGlobal');
    assertConstants(global, OF_KQGLOBAL);
    assert.deepEqual(Object.getOwnPropertySymbols(global), []);
    assert.deepEqual(Object.getOwnPropertyNames(global.constructor.prototype), ['constructor']);
    const { properties } = global.ClientCommand;
    assert.equal(properties[0].description, '"None"');
    assert.equal(properties[18].description, '"No \'Reserve CPU for interactive user\'"');
    assert.equal(properties[61], undefined);
    assert.deepEqual(Object.keys(global.logLvL.properties), ['0', '1', '2', '3', '4', '10']);
  });

  it('are built anew for every object', () => {
    const a = kq.kqGlobal();
    a.pluginReturn.rSuccessful = 0;
    const b = kq.kqGlobal();
    assert.notEqual(a.pluginReturn, b.pluginReturn);
    assertConstants(b, OF_KQGLOBAL);
    assertConstants(a.constructor(), OF_KQGLOBAL);
  });
});
