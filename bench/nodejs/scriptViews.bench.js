'use strict';
// The add-on's user views against the least their cost model (own accessors on every
// object, getters in native code) allows, in the same run:
//   making: UserSettings views (12 own accessors) against plain JavaScript objects given as
//     many own enumerable accessors the same way (getter and setter functions shared by
//     every object, one cached descriptor object, one Object.defineProperties call);
//   reading: a number and a text property by name against a native getter of the same
//     frame that finds the view's record and returns a fixed number (the probe module's
//     UserSettings floor, the price of crossing into native code);
//   both against plain data objects holding the same values, for scale.
//
//   node bench/nodejs/scriptViews.bench.js [build folder, default build/release]
// The farm is the test peer in a child process; only the script work is timed.

const path = require('node:path');
const { startPeer } = require('../../tests/peer/peerProcess.js');
const { alternate, printBench } = require('./benchTiming.js');

const binaryDir = path.resolve(process.argv[2] || path.join(__dirname, '..', '..', 'build', 'release'));
const kq = require(path.join(binaryDir, 'nodejsProbe', 'nodeJsKQProbe.node'));

const USER_COUNT = 2000;
const OBJECT_COUNT = 10000;
const RUNS = 15;
const PROPERTIES = ['emailError', 'emailStatus', 'isAdmin', 'name', 'uniqueID', 'loginUser', 'emailAddress', 'mapUNC',
  'mapLocal', 'userGroup', 'userAdded', 'lastUsed'];

// What the add-on's frame does for a UserSettings, in plain JavaScript.
class PlainAccessors {
  #record;

  constructor(record) {
    this.#record = record;
    Object.defineProperties(this, PlainAccessors.#descriptors);
  }

  static #descriptors = Object.fromEntries(PROPERTIES.map((name) => [name, {
    get() { return this.#record[name]; },
    set(value) { this.#record[name] = value; },
    enumerable: true,
    configurable: true,
  }]));
}

// A loop of its own for each kind of object, so that each property read sees one shape;
// the property is named in the source, as scripts name it.
function sumLoop(expression) {
  // eslint-disable-next-line no-new-func
  return new Function('objects', `let sum = 0; for (const o of objects) sum += ${expression}; return sum;`);
}

function makeLoop(make) {
  const made = new Array(OBJECT_COUNT);
  return () => {
    for (let i = 0; i < OBJECT_COUNT; i++) made[i] = make(i);
  };
}

function users() {
  return Array.from({ length: USER_COUNT }, (_, i) => ({
    name: `User ${i}`, loginUser: `user${i}`, emailAddress: `user${i}@farm.test`, mapUNC: `\\\\store\\user${i}`,
    mapLocal: 'X:', userGroup: `group${i % 10}`, emailStatus: i % 2 === 0, emailError: i % 3 === 0,
    isAdmin: i % 5 === 0, userAdded: 1700000000 + i, lastUsed: 1700100000 + i, uniqueID: i + 1,
  }));
}

async function main() {
  const peer = await startPeer();
  try {
    const reply = await peer.send({ cmd: 'users', users: users() });
    if (!reply.ok) throw new Error(reply.error);
    const tcp = kq.createTCP('Bench');
    tcp.setServer('127.0.0.1', peer.port);
    if (!tcp.userGet()) throw new Error(tcp.errorMessage());
    const view = tcp.users;
    const count = view.count();
    if (count !== USER_COUNT) throw new Error(`the view holds ${count} users`);

    // The same values as the views show them, in plain data objects.
    const records = Array.from({ length: count }, (_, i) => {
      const entry = view.at(i);
      return Object.fromEntries(PROPERTIES.map((name) => [name, entry[name]]));
    });
    const what = `${OBJECT_COUNT.toLocaleString('en')} users`;
    printBench(`make ${what} (UserSettings views, 12 accessors)`,
      await alternate(RUNS, makeLoop((i) => view.at(i % count)), makeLoop((i) => new PlainAccessors(records[i % count]))),
      'plain JS, same own accessors');
    printBench(`make ${what}, for scale`,
      await alternate(RUNS, makeLoop((i) => view.at(i % count)), makeLoop((i) => ({ ...records[i % count] }))),
      'plain data objects');

    const views = Array.from({ length: OBJECT_COUNT }, (_, i) => view.at(i % count));
    const plain = Array.from({ length: OBJECT_COUNT }, (_, i) => ({ ...records[i % count] }));
    const { checkedUserSettings } = kq._probe.floorGetters();
    const floors = Array.from({ length: OBJECT_COUNT }, (_, i) => {
      const floor = view.at(i % count);
      Object.defineProperty(floor, 'fixed', { get: checkedUserSettings, enumerable: true });
      return floor;
    });
    const reads = [
      ['a number (uniqueID)', 'o.uniqueID'],
      ['a text (name)', 'o.name.length'],
    ];
    for (const [property, expression] of reads) {
      const [ofViews, ofPlain] = [sumLoop(expression), sumLoop(expression)];
      if (ofViews(views) !== ofPlain(plain)) throw new Error(`the views and the plain objects differ in ${property}`);
      const floor = sumLoop('o.fixed');
      printBench(`read ${property} of ${what}`, await alternate(RUNS, () => ofViews(views), () => floor(floors), 10),
        'native getter of a fixed number');
      printBench(`read ${property} of ${what}, for scale`,
        await alternate(RUNS, () => ofViews(views), () => ofPlain(plain), 10), 'plain data objects');
    }
  } finally {
    await peer.stop();
  }
}

main().catch((error) => {
  console.error(error);
  process.exit(1);
});
