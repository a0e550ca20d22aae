'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const kq = require('./addon.js');

test('construction converts each half on its own', () => {
  const cases = [
    // [arguments, lower, upper]
    [[], 0, 0],
    [[undefined, undefined], 0, 0],
    [[5], 5, 0],
    [[undefined, 7], 0, 7],
    [[-1, 0], 4294967295, 0],
    [[4294967301, 0], 5, 0],
    [[1.9, -1.9], 1, 4294967295],
    [[NaN, Infinity], 0, 0],
    [[-Infinity, 2 ** 63], 0, 0],
    [[-(2 ** 63) + 2048, 2 ** 52 + 3], 2048, 3],
    [['12', '3'], 12, 3],
    [[null, true], 0, 1],
    [[{}, 'x'], 0, 0],
    [[{ valueOf: () => 9 }, [4]], 9, 4],
  ];
  for (const [args, lower, upper] of cases) {
    const v = kq.kqUint64(...args);
    assert.deepEqual([v.lower, v.upper], [lower, upper], `kqUint64(${args.map(String)})`);
  }
});

test('toUint64Str gives the unsigned decimal text', () => {
  const cases = [
    [0, 0, '0'],
    [1, 0, '1'],
    [0, 1, '4294967296'],
    [0x80000000, 0, '2147483648'],
    [0, 0x80000000, '9223372036854775808'],
    [4294967295, 4294967295, '18446744073709551615'],
  ];
  for (const [lower, upper, text] of cases) {
    assert.equal(kq.kqUint64(lower, upper).toUint64Str('ignored'), text);
  }
});

test('setters take numbers with ToUint32 and refuse everything else', () => {
  const v = kq.kqUint64(1, 2);
  for (const [value, stored] of [[4294967296, 0], [-1, 4294967295], [7.8, 7], [NaN, 0], [2 ** 40 + 3, 3]]) {
    v.lower = value;
    v.upper = value;
    assert.equal(v.lower, stored);
    assert.equal(v.upper, stored);
  }
  v.lower = 11;
  v.upper = 12;
  for (const bad of ['5', null, undefined, {}, 5n]) {
    assert.throws(() => { v.lower = bad; },
      { name: 'Error', message: 'lower expects Number Lower part of unsigned int 64' });
    assert.throws(() => { v.upper = bad; },
      { name: 'Error', message: 'upper expects Number Upper part of unsigned int 64' });
  }
  assert.deepEqual([v.lower, v.upper], [11, 12]);
});

test('own properties are lower then upper; the class marker is invisible', () => {
  const v = kq.kqUint64(1, 2);
  assert.deepEqual(Reflect.ownKeys(v), ['lower', 'upper']);
  assert.deepEqual(Object.keys(v), ['lower', 'upper']);
  assert.equal(v.__kquint64__, undefined);
  assert.equal(Object.getPrototypeOf(v).constructor.name, 'kqUint64');
  assert.deepEqual(Object.getOwnPropertyNames(Object.getPrototypeOf(v)).sort(), ['constructor', 'toUint64Str']);
});

test('the constructor called with or without new makes a new object', () => {
  const Ctor = kq.kqUint64(0, 0).constructor;
  const a = new Ctor(3, 4);
  const b = Ctor(5, 6);
  assert.deepEqual([a.lower, a.upper, b.lower, b.upper], [3, 4, 5, 6]);
  assert.equal(b.toUint64Str(), String(6n * 2n ** 32n + 5n));
  assert.notEqual(kq.kqUint64(), kq.kqUint64());
});

test('methods and accessors refuse a foreign receiver', () => {
  const v = kq.kqUint64(1, 2);
  const getter = Object.getOwnPropertyDescriptor(v, 'lower').get;
  const fake = { lower: 1, upper: 2 };
  assert.throws(() => v.toUint64Str.call(fake), TypeError);
  assert.throws(() => v.toUint64Str.call(undefined), TypeError);
  assert.throws(() => getter.call(fake), TypeError);
  assert.throws(() => getter.call(Object.create(v)), TypeError);
});

test('a throwing number conversion reaches the script', () => {
  const boom = { valueOf() { throw new RangeError('no number'); } };
  assert.throws(() => kq.kqUint64(boom), { name: 'RangeError', message: 'no number' });
  assert.throws(() => kq.kqUint64(1, Symbol('s')), TypeError);
});
