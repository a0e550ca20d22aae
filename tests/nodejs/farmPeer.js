'use strict';
// The farm-server test peer in a child process, as the add-on's tests use it: a TCP object
// pointed at it, the farm it serves set through control commands, and what it recorded.
// Every request of the add-on blocks this process until the peer, in its own process, has
// answered.

const assert = require('node:assert/strict');
const { startPeer } = require('../peer/peerProcess.js');
const { readUser } = require('../peer/farmRecords.js');
const kq = require('./addon.js');
const { localOffsetSeconds } = require('./recordFields.js');

const USERS = [
  {
    name: 'Alice', loginUser: 'alice', emailAddress: 'alice@farm.test', mapUNC: '\\\\store\\alice', mapLocal: 'X:',
    userGroup: 'lighting', emailStatus: true, emailError: false, isAdmin: true,
    userAdded: 1700000000, lastUsed: 1700003600, uniqueID: 1,
  },
  {
    name: 'Bob', loginUser: 'bob', emailAddress: 'bob@farm.test', mapUNC: '', mapLocal: '',
    userGroup: 'comp', emailStatus: false, emailError: true, isAdmin: false,
    userAdded: 1600000000, lastUsed: 0, uniqueID: 7,
  },
];
const FIXED_USERS = [{ name: 'New user preset', userGroup: 'default' }, { name: 'anonymous' }, { name: 'asker' }];

async function startFarm() {
  const peer = await startPeer();
  const command = peer.control;
  return {
    port: peer.port,
    command,
    queue: peer.queue,
    stop: peer.stop,
    // Empties the peer's queue and records and serves the standard users again.
    async reset() {
      await peer.reset();
      await command({ cmd: 'users', users: USERS, fixed: FIXED_USERS });
    },
    requests: peer.requests,
    last: peer.lastRequest,
    async requestCount() { return (await peer.status()).requests; },
    async farmState() { return (await command({ cmd: 'farm' })).farm; },
    connect(senderName = 'ScriptTest') {
      const tcp = kq.createTCP(senderName);
      assert.equal(tcp.setServer('127.0.0.1', peer.port), true);
      return tcp;
    },
  };
}

// What `take` gives while a script, run from within the add-on as it makes its objects,
// calls the TCP method `fetch` once: defining a read-only accessor reads "set" through
// Object.prototype, where this puts that script.
function whileFetching(tcp, fetch, take) {
  let fetched = false;
  Object.defineProperty(Object.prototype, 'set', {
    get() {
      if (!fetched) fetched = tcp[fetch]();
      return undefined;
    },
    configurable: true,
  });
  try {
    return take();
  } finally {
    delete Object.prototype.set;
    assert.equal(fetched, true, 'the list was fetched while the view was made');
  }
}

// The user record of a UserModify request (after its four-byte head).
const sentUser = (request) => readUser(Buffer.from(request.data, 'base64').subarray(4));

module.exports = { startFarm, sentUser, whileFetching, localOffsetSeconds, USERS, FIXED_USERS, kq };
