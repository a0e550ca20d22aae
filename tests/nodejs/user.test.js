'use strict';
// User and UserSettings: the properties of a user record, copies and views of the user list
// of a TCP object (served by the test peer in a child process), and what objects without a
// record or with a stale one do.

const { describe, it, before, after, beforeEach } = require('node:test');
const assert = require('node:assert/strict');
const { startFarm, localOffsetSeconds, USERS, kq } = require('./farmPeer.js');

const PROPERTIES = ['emailError', 'emailStatus', 'isAdmin', 'name', 'uniqueID', 'loginUser', 'emailAddress', 'mapUNC',
  'mapLocal', 'userGroup', 'userAdded', 'lastUsed'];
// [property, capacity, text of the TypeError for a value that is no string]
const TEXTS = [
  ['name', 100, 'the user name needs to be a string'],
  ['loginUser', 50, 'loginUser needs to be a string'],
  ['emailAddress', 100, 'the e-mail needs to be a string'],
  ['mapUNC', 100, 'the MapUNC needs to be a string'],
  ['mapLocal', 50, 'the MapLocal needs to be a string'],
  ['userGroup', 50, 'the userGroup needs to be a string'],
];
const DATES = [['userAdded', 'userAdded needs to be a Date'], ['lastUsed', 'lastUsed needs to be a Date']];
const USER_METHODS = ['at', 'getNewUserPreset', 'getAnonymous', 'getOurUser', 'count'];

const dateOfRecord = (seconds) => new Date((seconds + localOffsetSeconds()) * 1000);
const plainUser = (settings) => Object.fromEntries(PROPERTIES.map((name) => [name, settings[name]]));

describe('UserSettings properties', () => {
  it('a new record shows empty texts, false flags, ID 0 and time 0 moved by the local offset', () => {
    const user = kq.createUserSettings('ignored');
    assert.equal(user.constructor.name, 'UserSettings');
    assert.deepEqual(Object.keys(user), PROPERTIES);
    assert.deepEqual(plainUser(user), {
      emailError: false, emailStatus: false, isAdmin: false, name: '', uniqueID: 0, loginUser: '', emailAddress: '',
      mapUNC: '', mapLocal: '', userGroup: '', userAdded: dateOfRecord(0), lastUsed: dateOfRecord(0),
    });
  });

  it('flags take any value by its truth', () => {
    const user = kq.createUserSettings();
    for (const [value, stored] of [['x', true], [0, false], [{}, true], ['', false], [null, false], [1n, true],
      [undefined, false], [NaN, false], [-1, true]]) {
      for (const flag of ['emailError', 'emailStatus', 'isAdmin']) {
        user[flag] = value;
        assert.equal(user[flag], stored, `${flag} := ${String(value)}`);
      }
    }
  });

  it('texts keep their UTF-8 bytes up to the capacity and refuse anything but a string', () => {
    const user = kq.createUserSettings();
    for (const [name, capacity, refusal] of TEXTS) {
      user[name] = 'Jürgen Ø';
      assert.equal(user[name], 'Jürgen Ø', name);
      user[name] = 'a'.repeat(capacity + 20);
      assert.equal(user[name], 'a'.repeat(capacity), name);
      for (const bad of [5, null, undefined, new String('s'), ['s'], {}]) {
        assert.throws(() => { user[name] = bad; }, (e) => e.constructor === TypeError && e.message === refusal);
      }
      assert.equal(user[name], 'a'.repeat(capacity), name);
      // A character cut in half by the capacity does not read back whole.
      user[name] = `${'a'.repeat(capacity - 1)}é`;
      assert.equal(user[name], `${'a'.repeat(capacity - 1)}\uFFFD`);
    }
  });

  it('dates read with the local offset added and store whole seconds without it; an invalid Date is refused', () => {
    const user = kq.createUserSettings();
    for (const [name, refusal] of DATES) {
      for (const [ms, seconds] of [[1650000000999, 1650000000], [-1500, -1], [0, 0]]) {
        user[name] = new Date(ms);
        assert.equal(user[name].getTime(), dateOfRecord(seconds).getTime(), `${name} := ${ms}`);
      }
      user[name] = new Date(1650000000000);
      for (const bad of [new Date(NaN), 1650000000000, '2022-04-15', null, {}]) {
        assert.throws(() => { user[name] = bad; }, (e) => e.constructor === TypeError && e.message === refusal);
      }
      assert.equal(user[name].getTime(), dateOfRecord(1650000000).getTime());
    }
  });

  it('uniqueID is read-only', () => {
    const user = kq.createUserSettings();
    assert.equal(Reflect.set(user, 'uniqueID', 9), false);
    assert.equal(user.uniqueID, 0);
  });

  it('objects made by the class constructor have no record and say so on every access', () => {
    const ctor = kq.createUserSettings().constructor;
    for (const empty of [new ctor(), ctor()]) {
      assert.equal(empty.constructor, ctor);
      for (const name of PROPERTIES) {
        assert.throws(() => empty[name], { name: 'Error', message: 'this UserSettings has no user record' });
        if (name !== 'uniqueID') assert.throws(() => { empty[name] = 'x'; }, { message: 'this UserSettings has no user record' });
      }
    }
  });

  it('accessors refuse a receiver of another class', () => {
    const user = kq.createUserSettings();
    for (const name of PROPERTIES) {
      const { get, set } = Object.getOwnPropertyDescriptor(user, name);
      for (const stranger of [kq.kqUint64(), kq.createTCP().users, {}]) {
        assert.throws(() => get.call(stranger), TypeError);
        if (set) assert.throws(() => set.call(stranger, 'x'), TypeError);
      }
    }
  });
});

describe('User views on the user list', () => {
  let farm;
  before(async () => { farm = await startFarm(); });
  after(() => farm.stop());
  beforeEach(() => farm.reset());

  it('show every user as the server sent it', () => {
    const tcp = farm.connect();
    assert.equal(tcp.userGet(), true);
    const users = tcp.users;
    assert.deepEqual(Object.getOwnPropertyNames(users.constructor.prototype).filter((n) => n !== 'constructor'),
      USER_METHODS);
    assert.equal(users.count('ignored'), USERS.length);
    USERS.forEach((expected, i) => {
      assert.deepEqual(plainUser(users.at(i)), {
        ...expected, userAdded: dateOfRecord(expected.userAdded), lastUsed: dateOfRecord(expected.lastUsed),
      });
    });
    assert.equal(users.getNewUserPreset().name, 'New user preset');
    assert.equal(users.getNewUserPreset().userGroup, 'default');
    assert.equal(users.getAnonymous().name, 'anonymous');
    // The answer's third fixed record is not taken over.
    assert.equal(users.getOurUser().name, '');
  });

  it('at checks its position: Int32 or an Error, outside the list undefined', () => {
    const tcp = farm.connect();
    assert.equal(tcp.userGet(), true);
    for (const index of [-1, USERS.length, 2 ** 31 - 1]) assert.equal(tcp.users.at(index), undefined);
    for (const bad of [[], [1.5], ['0'], [-0], [null]]) {
      assert.throws(() => tcp.users.at(...bad), (e) => e.constructor === Error && e.message === 'at expects Int32 (id)');
    }
  });

  it('an entry writes into the list; the fixed records come as independent copies', () => {
    const tcp = farm.connect();
    assert.equal(tcp.userGet(), true);
    tcp.users.at(0).name = 'Alicia';
    assert.equal(tcp.users.at(0).name, 'Alicia');

    const [first, second] = [tcp.users.getAnonymous(), tcp.users.getAnonymous()];
    first.name = 'changed';
    assert.deepEqual([first.name, second.name, tcp.users.getAnonymous().name], ['changed', 'anonymous', 'anonymous']);
    assert.equal(tcp.userGet(), true);
    assert.equal(first.name, 'changed');
  });

  it('an entry taken before the list was fetched again refuses every access', () => {
    const tcp = farm.connect();
    assert.equal(tcp.userGet(), true);
    const stale = tcp.users.at(1);
    assert.equal(tcp.userGet(), true);
    const refusal = { name: 'Error', message: 'this user entry is stale: the user list was fetched again since; take it anew' };
    assert.throws(() => stale.name, refusal);
    assert.throws(() => { stale.isAdmin = true; }, refusal);
    assert.throws(() => tcp.userModify(stale), refusal);
    assert.equal(tcp.users.at(1).name, 'Bob');
  });

  it('objects made by the class constructor have no list and say so', () => {
    const ctor = kq.createTCP().users.constructor;
    for (const empty of [new ctor(), ctor()]) {
      for (const method of USER_METHODS) {
        assert.throws(() => empty[method](0), { name: 'Error', message: 'this User has no user list' });
      }
    }
  });

  it('methods refuse a receiver of another class', () => {
    const { prototype } = kq.createTCP().users.constructor;
    for (const stranger of [kq.kqUint64(), kq.createUserSettings(), kq.createTCP(), {}]) {
      for (const method of USER_METHODS) assert.throws(() => prototype[method].call(stranger, 0), TypeError);
    }
  });
});
