'use strict';
// The TCP class against the farm-server test peer (in a child process): what each method
// sends, as the peer recorded it, what it reads back, and how it refuses wrong arguments.

const { describe, it, before, after, beforeEach } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { startFarm, sentUser, localOffsetSeconds, USERS, kq } = require('./farmPeer.js');

const VIEWS = [['jobs', 'JobList'], ['clients', 'ClientList'], ['users', 'User']];
const TCP_METHODS = [
  'errorMessage', 'getGlobalInfo', 'getMemUsage', 'setServer', 'setLogin', 'getKQServer', 'jobSetFilter',
  'jobGetInfoBasic', 'jobGetInfoSend', 'jobSendCommand', 'jobModify', 'userGet', 'userNew', 'userModify', 'clientSendCommand',
  'connectionStats', 'connectionStatsJSON', 'lastUpdateJobs_ServerTime', 'lastUpdateJobs_OurTime', 'clientGetList',
];

// The short time text of a record time: month.day hours:minutes.seconds, local time.
function shortText(seconds) {
  const d = new Date(seconds * 1000);
  const two = (n) => String(n).padStart(2, '0');
  return `${two(d.getMonth() + 1)}.${two(d.getDate())} ${two(d.getHours())}:${two(d.getMinutes())}.${two(d.getSeconds())}`;
}

// The bytes of a UTF-8 text, one character each, as the farm's 8-bit and wide fields keep them.
const asBytes = (text) => Buffer.from(text, 'utf8').toString('latin1');

let farm;
before(async () => { farm = await startFarm(); });
after(() => farm.stop());
beforeEach(() => farm.reset());

describe('TCP objects', () => {
  it('come from both factories with the methods in order and the list views', () => {
    const [a, b] = [kq.createTCP(), kq._kqTCP()];
    assert.notEqual(a, b);
    assert.equal(a.constructor, b.constructor);
    assert.equal(a.constructor.name, 'TCP');
    assert.deepEqual(Object.getOwnPropertyNames(a.constructor.prototype).filter((n) => n !== 'constructor'),
      TCP_METHODS);
    assert.deepEqual(Object.keys(a), VIEWS.map(([name]) => name));
    for (const [name, className] of VIEWS) {
      assert.equal(Reflect.set(a, name, 5), false, name);
      assert.equal(a[name].constructor.name, className);
      assert.notEqual(a[name], a[name]);
    }
  });

  it('carry the sender name, the login and the password digest in every request', async () => {
    await farm.command({ cmd: 'config', password: asBytes('sécret') });
    const tcp = farm.connect('Render07');
    tcp.setLogin('jörg', 'sécret');
    assert.equal(tcp.userGet(), true, tcp.errorMessage());
    const user = kq.createUserSettings();
    user.name = 'Dora';
    assert.equal(tcp.userNew(user), true, tcp.errorMessage());
    for (const request of await farm.requests()) {
      assert.deepEqual(request.problems, []);
      assert.equal(request.header.machine, 'Render07');
      assert.equal(request.header.user, asBytes('jörg'));
    }
    assert.equal((await farm.last()).header.scrambled, 1);

    // Texts cut at their fields' capacities: sender 50 bytes, user 100.
    await farm.reset();
    const long = farm.connect('M'.repeat(60));
    long.setLogin('u'.repeat(120), '');
    assert.equal(long.clientGetList(), true);
    const { header } = await farm.last();
    assert.deepEqual([header.machine, header.user], ['M'.repeat(50), 'u'.repeat(100)]);
    assert.deepEqual((await farm.last()).problems, []);
  });

  it('without a string sender name use the computer name', async () => {
    for (const tcp of [farm.connect(undefined), farm.connect(42)]) {
      assert.equal(tcp.clientGetList(), true);
      const { machine } = (await farm.last()).header;
      assert.notEqual(machine, '');
      assert.notEqual(machine, '42');
    }
  });

  it('setServer reports an empty name; errorMessage is undefined without an error', () => {
    const tcp = kq.createTCP();
    assert.equal(tcp.errorMessage(), undefined);
    assert.equal(tcp.setServer('', 7000), false);
    assert.equal(tcp.errorMessage(), 'kqServer name is empty.');
    assert.equal(tcp.setServer('127.0.0.1', farm.port), true);
    assert.equal(tcp.errorMessage(), undefined);
  });

  it('setServer refuses a name holding a control character, and the requests after it reach nobody', async () => {
    const tcp = farm.connect();
    assert.equal(tcp.setServer('localhost\0.farm.example', farm.port), false);
    assert.equal(tcp.errorMessage(), "Unable to resolve kqServer name 'localhost\\x00.farm.example' into IP.");
    const before = await farm.requestCount();
    assert.equal(tcp.clientGetList(), false);
    assert.equal(await farm.requestCount(), before);
  });

  it('setServer refuses a port outside 1 to 65535 and keeps the server set before', async () => {
    const tcp = farm.connect();
    for (const port of [0, -1, 65536, 70000, 2 ** 31 - 1]) {
      assert.equal(tcp.setServer('127.0.0.1', port), false, port);
      assert.equal(tcp.errorMessage(), `kqServer port ${port} is outside 1 to 65535.`);
    }
    const before = await farm.requestCount();
    assert.equal(tcp.clientGetList(), true, tcp.errorMessage());
    assert.equal(await farm.requestCount(), before + 1);
    for (const port of [1, 65535]) assert.equal(kq.createTCP().setServer('127.0.0.1', port), true, port);
  });
});

describe('TCP requests', () => {
  it('getGlobalInfo builds its object from the record, and from the old record after a failure', async () => {
    await farm.command({ cmd: 'clock', time: 1700000000 });
    await farm.command({
      cmd: 'globalInfo',
      info: { WOlAble: -3, totalClientNeed: 2.5, LastWOLExecute: 1699990000, RenderSegmentsDone: 65535,
        RenderSegmentsTime: 0x80000001 },
    });
    const tcp = farm.connect();
    const expected = JSON.stringify({
      time: shortText(1700000000),
      infoWOL: { WOlAble: -3, totalClientNeed: 2.5, LastWOLExecute: shortText(1699990000) },
      infoClientSegment: { RenderSegmentsDone: 65535, RenderSegmentsTime: -2147483647 },
    });
    assert.equal(JSON.stringify(tcp.getGlobalInfo()), expected);
    assert.equal((await farm.last()).header.dataTypeName, 'GlobalInfoRequest');

    await farm.queue({ forType: 23, status: { code: 3 } });
    assert.equal(JSON.stringify(tcp.getGlobalInfo('ignored')), expected);
    assert.equal(tcp.errorMessage(), 'infoGetGlobalInfo: Could not get global info');
  });

  it('userGet asks for the name given and fills the list behind the users view', async () => {
    const tcp = farm.connect();
    assert.equal(tcp.users.count(), 0);
    assert.equal(tcp.userGet(), true);
    assert.equal((await farm.last()).decoded.name, '');
    assert.equal(tcp.users.count(), USERS.length);
    assert.deepEqual(USERS.map((_, i) => tcp.users.at(i).name), ['Alice', 'Bob']);

    assert.equal(tcp.userGet('bob'), true);
    assert.equal((await farm.last()).decoded.name, 'bob');
    assert.equal(tcp.users.count(), 1);
    assert.equal(tcp.users.at(0).uniqueID, 7);

    assert.equal(tcp.userGet('jörg'), true);
    assert.equal((await farm.last()).decoded.name, asBytes('jörg'));
    assert.equal(tcp.users.count(), 0);
  });

  it('userNew and userModify send the record and take back the server copy', async () => {
    const tcp = farm.connect();
    const offset = localOffsetSeconds();
    const carol = kq.createUserSettings();
    Object.assign(carol, { name: 'Carol', emailAddress: 'carol@farm.test', isAdmin: 1, userAdded: new Date(1650000000500) });
    assert.equal(tcp.userNew(carol), true);
    let request = await farm.last();
    assert.deepEqual(request.decoded, { version: 0xC402, isNewUser: 1, answerByte: 0 });
    assert.deepEqual(request.problems, []);
    const sent = sentUser(request);
    assert.deepEqual([sent.name, sent.emailAddress, sent.isAdmin, sent.userAdded], ['Carol', 'carol@farm.test', true, 1650000000]);
    // The peer stores the user under the next unique ID, added at its next clock second.
    const stored = (await farm.farmState()).users.at(-1);
    assert.deepEqual([carol.uniqueID, stored.uniqueID], [8, 8]);
    assert.equal(carol.userAdded.getTime(), (stored.userAdded + offset) * 1000);

    assert.equal(tcp.userGet(), true);
    const bob = tcp.users.at(1);
    bob.mapLocal = 'Z:';
    assert.equal(tcp.userModify(bob), true);
    request = await farm.last();
    assert.deepEqual(request.decoded, { version: 0xC402, isNewUser: 0, answerByte: 0 });
    assert.equal(sentUser(request).mapLocal, 'Z:');
    const modified = (await farm.farmState()).users[1];
    assert.equal(modified.mapLocal, 'Z:');
    assert.equal(bob.lastUsed.getTime(), (modified.lastUsed + offset) * 1000);
  });

  it('jobGetInfoBasic and jobGetInfoSend ask for the job list with the filter, the data class and the job', async () => {
    await farm.command({ cmd: 'addJob', job: { id: '4294967301', user: 'Ada', project: 'Teaser', sceneName: 'shot010.lws' } });
    const tcp = farm.connect();
    const asked = async () => {
      const { decoded, problems } = await farm.last();
      assert.deepEqual(problems, []);
      const { user, project, renderApp, contains, filter, dataClass, jobID } = decoded;
      return { user, project, renderApp, contains, filter, dataClass, jobID };
    };
    assert.equal(tcp.jobGetInfoBasic(), true);
    assert.equal((await farm.last()).decoded.lastUpdate, 0);
    assert.deepEqual(await asked(),
      { user: '', project: '', renderApp: '', contains: '', filter: 255, dataClass: 1, jobID: '0' });
    tcp.jobSetFilter('Ada', 'Teaser', 'LightWave', 'Shot', 3);
    assert.equal(tcp.jobGetInfoSend(kq.kqUint64(5, 1), 'ignored'), true);
    assert.deepEqual(await asked(),
      { user: 'ada', project: 'teaser', renderApp: 'lightwave', contains: 'shot', filter: 3, dataClass: 3,
        jobID: '4294967301' });
    assert.equal(tcp.jobGetInfoBasic(kq.kqUint64(0xFFFFFFFF, 0xFFFFFFFF)), true);
    assert.equal((await asked()).jobID, '18446744073709551615');
  });

  it('jobSetFilter passes on what each argument count gives', async () => {
    const tcp = farm.connect();
    const cases = [
      [['U'], ['u', '', '', '', 255]],
      [['U', 'P'], ['u', 'p', '', '', 255]],
      [['U', 'P', 'R'], ['u', 'p', 'r', '', 255]],
      [['U', 'P', 'R', 'C'], ['u', 'p', 'r', 'c', 255]],
      [['U', 'P', 'R', 'C', 3], ['u', 'p', 'r', 'c', 3]],
      [['U', 'P', 'R', 'C', 259], ['u', 'p', 'r', 'c', 3]],
      [['U', 'P', 'R', 'C', -1], ['u', 'p', 'r', 'c', 255]],
      [['U', 'P', 'R', 'C', 1, 'x'], ['u', '', '', '', 255]],
      [['U', 5, 5, 5, 5, 5, 5], ['u', '', '', '', 255]],
    ];
    for (const [args, expected] of cases) {
      assert.equal(tcp.jobSetFilter(...args), undefined);
      assert.equal(tcp.jobGetInfoBasic(), true);
      const { user, project, renderApp, contains, filter } = (await farm.last()).decoded;
      assert.deepEqual([user, project, renderApp, contains, filter], expected, `jobSetFilter(${args})`);
    }
  });

  it('lastUpdateJobs gives the server time and our time of the last job-list answer', async () => {
    const tcp = farm.connect();
    const offset = localOffsetSeconds();
    assert.equal(tcp.lastUpdateJobs_ServerTime().getTime(), offset * 1000);
    assert.equal(tcp.lastUpdateJobs_OurTime().getTime(), offset * 1000);
    await farm.command({ cmd: 'clock', time: 1700000000 });
    // Our time is the answer's, in whole seconds, less one; the C library's clock may lag a
    // tick behind this one.
    const before = Math.floor(Date.now() / 1000) - 2;
    assert.equal(tcp.jobGetInfoBasic(), true);
    const after = Math.floor(Date.now() / 1000) - 1;
    const { clock } = await farm.farmState();
    assert.equal(tcp.lastUpdateJobs_ServerTime().getTime(), (clock + offset) * 1000);
    const ourSeconds = tcp.lastUpdateJobs_OurTime().getTime() / 1000 - offset;
    assert.ok(ourSeconds >= before && ourSeconds <= after, `our time ${new Date(ourSeconds * 1000).toISOString()}`);
  });

  it('jobSendCommand sends the job IDs in order, each once, the command byte and the parameter', async () => {
    const tcp = farm.connect();
    const cases = [
      [[kq.kqUint64(5, 1), kq.kqUint64(7), kq.kqUint64(0xFFFFFFFF, 0xFFFFFFFF)], 3, -1,
        { count: 3, ids: ['4294967301', '7', '18446744073709551615'], command: 3, parameter: '4294967295' }],
      [[], 300, 12, { count: 0, ids: [], command: 44, parameter: '12' }],
      // A job listed twice gets the command once, where it first comes.
      [[kq.kqUint64(7), kq.kqUint64(5, 1), kq.kqUint64(7), kq.kqUint64(9), kq.kqUint64(5, 1)], 2, 0,
        { count: 3, ids: ['7', '4294967301', '9'], command: 2, parameter: '0' }],
    ];
    for (const [ids, command, parameter, expected] of cases) {
      assert.equal(tcp.jobSendCommand(ids, command, parameter), true);
      const request = await farm.last();
      assert.deepEqual(request.problems, []);
      const { count, ids: sentIds, command: sentCommand, parameter: sentParameter } = request.decoded;
      assert.deepEqual({ count, ids: sentIds, command: sentCommand, parameter: sentParameter }, expected);
    }
    await farm.queue({ forType: 6, status: { code: 3 } });
    assert.equal(tcp.jobSendCommand([kq.kqUint64(1)], 1, 0), false);
    assert.equal(typeof tcp.errorMessage(), 'string');
  });

  it('clientSendCommand marks the chosen slots and sends the parameter only as third of three', async () => {
    const tcp = farm.connect();
    const all = Array.from({ length: 1500 }, (_, i) => i);
    const cases = [
      [[[0, 1499, 1500, -5], 5, 'wake'], [0, 1499], 5, 'wake'],
      [[[-1], 2], all, 2, ''],
      [[[3], 7, 'ignored', 1], [3], 7, ''],
      [[[2.9, 2 ** 32 + 4], 257, 'é'], [2, 4], 1, asBytes('é')],
    ];
    for (const [args, marked, command, parameter] of cases) {
      assert.equal(tcp.clientSendCommand(...args), true);
      const { decoded, problems } = await farm.last();
      assert.deepEqual(problems, []);
      assert.deepEqual([decoded.marked, decoded.stray, decoded.command, decoded.parameter],
        [marked, [], command, parameter]);
    }
    const before = await farm.requestCount();
    assert.equal(tcp.clientSendCommand([], 5), false);
    assert.equal(await farm.requestCount(), before);
  });

  it('clientGetList asks for the client list', async () => {
    const tcp = farm.connect();
    assert.equal(tcp.clientGetList(), true);
    assert.equal((await farm.last()).header.dataTypeName, 'ClientStatusMultiRequest');
  });

  it('connection statistics name the last exchanges; getMemUsage counts the users', () => {
    const tcp = farm.connect();
    assert.equal(tcp.userGet(), true);
    const withAll = tcp.getMemUsage();
    assert.equal(tcp.userGet('bob'), true);
    assert.equal(withAll - tcp.getMemUsage(), (USERS.length - 1) * 1000);
    assert.equal(tcp.userGet(), true);
    tcp.getGlobalInfo();
    const text = tcp.connectionStats();
    assert.match(text, /^Last Connections: \n/);
    assert.match(text, /Function: userGet 2\n/);
    assert.match(text, /Function: infoGetGlobalInfo/);
    const json = JSON.parse(tcp.connectionStatsJSON());
    assert.deepEqual(json.LastConnections.map((c) => [c.idx, c.Function, c.Failed]),
      [[0, 'infoGetGlobalInfo ', false], [1, 'userGet 2', false], [2, 'userGet 1', false], [3, 'userGet 2', false]]);
  });

  it('getKQServer reads the server of the installation named by KQ_ROOT, whole; a name holding a control character is refused', (t) => {
    const root = fs.mkdtempSync(path.join(os.tmpdir(), 'kqroot-'));
    const saved = process.env.KQ_ROOT;
    t.after(() => {
      if (saved === undefined) delete process.env.KQ_ROOT; else process.env.KQ_ROOT = saved;
      fs.rmSync(root, { recursive: true, force: true });
    });
    const config = path.join(root, 'sub', 'cfg_global');
    fs.mkdirSync(config, { recursive: true });
    const write = (useIP) => fs.writeFileSync(path.join(config, 'globalconfig.ini'),
      `[NetWork]\nnServerIP1=10.1.2.3\nnServerName=Fármserver\nnUseServerIP=${useIP}\n`);
    const tcp = kq.createTCP();
    process.env.KQ_ROOT = root;
    write(false);
    assert.equal(tcp.getKQServer(), 'Fármserver');
    write(true);
    assert.equal(tcp.getKQServer(), '10.1.2.3');
    fs.writeFileSync(path.join(config, 'globalconfig.ini'),
      '[NetWork]\nnServerIP1=10.1.2.3\nnServerName=localhost\\0.farm.example\nnUseServerIP=false\n');
    assert.equal(tcp.getKQServer(), '');
    assert.equal(tcp.errorMessage(), "Unable to resolve kqServer name 'localhost\\x00.farm.example' into IP.");
    delete process.env.KQ_ROOT;
    assert.equal(tcp.getKQServer(), '');
    assert.equal(tcp.errorMessage(), 'No environment variable KQ_ROOT found.');
  });
});

describe('TCP argument checks', () => {
  it('throw the method\'s text for wrong types and counts, and send nothing', async () => {
    const tcp = farm.connect();
    const id = kq.kqUint64(1);
    const setServer = [Error, 'setServer expects String, Int32 (IP address, port)'];
    const setLogin = [Error, 'setLogin expects String, String (user, password)'];
    const jobSendCommand = [Error, 'jobSendCommand expects Array, Int32, Int32 (clientArray, command ID, param)'];
    const notJobIds = [TypeError, 'array contains object different from kqUint64'];
    const userGet = [TypeError, 'userGet expects a string username as parameter'];
    const userNew = [TypeError, 'userNew expects a UserSettings!'];
    const userModify = [TypeError, 'userModify expects a UserSettings!'];
    const notSettings = [TypeError, 'argument is not a UserSettings!'];
    const clientSendCommand = [Error, 'clientSendCommand expects Array, Int32 (clientArray, command ID, [param])'];
    const filter = (form) => [Error, `jobSetFilter expects ${form}`];
    const filterUser = filter('String (user, [project, renderApp, contains, filter])');
    const filter5 = filter('String, String, String, String (user, project, renderApp, contains, filter)');
    const getJob = [Error, 'getJobBasic expects Object (jobId)'];
    const notJobId = [TypeError, 'argument is not a kqUint64!'];
    const cases = [
      ['jobSetFilter', [], filterUser], ['jobSetFilter', [5], filterUser], ['jobSetFilter', [undefined, 'p'], filterUser],
      ['jobSetFilter', [5, 'p', 'r', 'c', 1, 6], filterUser],
      ['jobSetFilter', ['u', 5], filter('String, String (user, project)')],
      ['jobSetFilter', ['u', 'p', null], filter('String, String, String (user, project, renderApp)')],
      ['jobSetFilter', ['u', 'p', 'r', {}], filter('String, String, String, String (user, project, renderApp, contains)')],
      ['jobSetFilter', ['u', 'p', 'r', 'c', 1.5], filter5], ['jobSetFilter', ['u', 'p', 'r', 'c', '3'], filter5],
      ['jobSetFilter', ['u', 'p', 'r', 5, 1], filter5], ['jobSetFilter', ['u', 'p', 'r', 'c', undefined], filter5],
      ['jobGetInfoBasic', [5], getJob], ['jobGetInfoBasic', [undefined], getJob], ['jobGetInfoSend', ['1'], getJob],
      ['jobGetInfoBasic', [{}], notJobId], ['jobGetInfoSend', [[]], notJobId],
      ['jobGetInfoSend', [kq.createUserSettings()], notJobId],
      ['setServer', [], setServer], ['setServer', ['h'], setServer], ['setServer', ['h', 1.5], setServer],
      ['setServer', ['h', -0], setServer], ['setServer', ['h', 2 ** 31], setServer], ['setServer', ['h', '1'], setServer],
      ['setServer', [new String('h'), 1], setServer],
      ['setLogin', ['u'], setLogin], ['setLogin', [1, 'p'], setLogin], ['setLogin', ['u', null], setLogin],
      ['jobSendCommand', [[id], 1], jobSendCommand], ['jobSendCommand', [{ length: 0 }, 1, 1], jobSendCommand],
      ['jobSendCommand', [[id], 1, 1.5], jobSendCommand], ['jobSendCommand', [[id], '1', 1], jobSendCommand],
      ['jobSendCommand', [[1], 1, 0], notJobIds], ['jobSendCommand', [[id, {}], 1, 0], notJobIds],
      ['jobSendCommand', [[id, undefined], 1, 0], notJobIds], ['jobSendCommand', [[{ lower: 1, upper: 0 }], 1, 0], notJobIds],
      ['userGet', [5], userGet], ['userGet', [undefined], userGet], ['userGet', [new String('a')], userGet],
      ['userNew', [], userNew], ['userNew', ['x'], userNew], ['userNew', [null], userNew],
      ['userNew', [{}], notSettings], ['userNew', [tcp.users], notSettings], ['userNew', [() => 1], notSettings],
      ['userModify', [], userModify], ['userModify', [7], userModify], ['userModify', [id], notSettings],
      ['clientSendCommand', [[0]], clientSendCommand], ['clientSendCommand', [0, 1], clientSendCommand],
      ['clientSendCommand', [[0], 1.5], clientSendCommand], ['clientSendCommand', [['1'], 1], clientSendCommand],
      ['clientSendCommand', [[0, null], 1], clientSendCommand], ['clientSendCommand', [[0, undefined], 1], clientSendCommand],
    ];
    for (const [method, args, [type, message]] of cases) {
      assert.throws(() => tcp[method](...args), (error) => error.constructor === type && error.message === message,
        `${method}(${args.map(String).join(', ')})`);
    }
    assert.equal(await farm.requestCount(), 0);
  });

  it('refuse a receiver of another class', () => {
    const tcp = kq.createTCP();
    const { prototype } = tcp.constructor;
    const getters = VIEWS.map(([name]) => Object.getOwnPropertyDescriptor(tcp, name).get);
    for (const stranger of [kq.kqUint64(), kq.createUserSettings(), tcp.users, tcp.jobs, {}, 5, undefined]) {
      for (const name of TCP_METHODS) {
        assert.throws(() => prototype[name].call(stranger, 'x', 1), TypeError, name);
      }
      for (const get of getters) assert.throws(() => get.call(stranger), TypeError);
    }
  });

  it('the class constructor makes a working TCP, also when called without new', async () => {
    const tcp = farm.connect();
    for (const made of [new tcp.constructor('Made'), tcp.constructor('Made')]) {
      assert.equal(made.constructor, tcp.constructor);
      assert.equal(made.setServer('127.0.0.1', farm.port), true);
      assert.equal(made.clientGetList(), true);
      assert.equal((await farm.last()).header.machine, 'Made');
    }
  });
});
