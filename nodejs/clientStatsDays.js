'use strict';
// The day, sample, hour and job-thread classes of a client statistics file, as script
// code that the add-on compiles once per environment (clientStats.cpp). A day shows one
// day record of a statistics image, which never changes once a day shows it; a sample,
// an hour or a job thread shows its part of the same bytes. Each object is a snapshot
// that scripts cannot tell from a copy, and lives in the engine's memory alone: making one
// crosses into no native code and leaves the engine nothing to finalize, which a native
// wrapper per object would (most of the cost of a walk over a file's 518,400 samples).
//
// What the native classes have, these have too: the methods on the prototype and the
// properties as own enumerable accessors, each in order; a mark that scripts can neither
// see nor set (a private field, one per class) which every method and accessor checks
// first, so that a call on a foreign receiver throws TypeError "Illegal invocation"; the
// argument errors of the native classes; the conversions of the add-on's property rows
// (recordProperties.h) for the kinds used here. The constructor, called with or without
// new, makes an object over a day of zeros.
//
// Evaluates to a function of
//   layout: the record sizes, counts and offsets (offsetof and sizeof, from clientStats.cpp);
//   rows: the property rows of each class, { name, kind, offset } in order;
//   shortIdText: native, the text form of a short job ID;
// which gives the five constructors and dayOf(arrayBuffer, at), the day over the day record
// at that byte offset of an image.
(function clientStatsDays(layout, rows, shortIdText) {
  // Taken now: what a script changes later changes nothing here.
  const define = Object.defineProperty;
  const fround = Math.fround;
  const Bytes = Uint8Array;

  const illegal = () => new TypeError('Illegal invocation');
  // A number with an integral value in the signed 32-bit range, not -0.
  const isInt32 = (value) => typeof value === 'number' && (value | 0) === value && (value !== 0 || 1 / value > 0);
  const clamp = (index, count) => (index < 0 ? 0 : index >= count ? count - 1 : index);
  const LOAD_DIVISOR = fround(2.55);

  // The field kinds, read little-endian from the bytes at an offset.
  const READERS = {
    __proto__: null,
    int8: (b, at) => (b[at] << 24) >> 24,
    uint8: (b, at) => b[at],
    int16: (b, at) => ((b[at] | (b[at + 1] << 8)) << 16) >> 16,
    uint16: (b, at) => b[at] | (b[at + 1] << 8),
    int32: (b, at) => b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (b[at + 3] << 24),
    flagByte: (b, at) => b[at] !== 0,
    loadByte: (b, at) => fround(fround(b[at]) / LOAD_DIVISOR),  // single precision, as the native rows
  };

  // A class showing `bytes` from `at` on: its properties are `classRows`, its methods
  // `methods` ([name, body(bytes, at, argument)] in order). Gives the constructor and
  // make(bytes, at).
  function recordClass(name, classRows, methods) {
    // The objects of the class, marked by their private fields.
    class Marked {
      #bytes;
      #at;
      constructor(bytes, at) {
        this.#bytes = bytes;
        this.#at = at;
        for (let i = 0; i < count; i++) define(this, names[i], descriptors[i]);
      }

      // The bytes of an object of this class; anything else throws.
      static bytesOf(object) {
        try {
          return object.#bytes;
        } catch {
          throw illegal();
        }
      }

      static getter(row) {
        const read = READERS[row.kind];
        if (!read) throw new Error(`no field kind ${row.kind}`);
        const offset = row.offset;
        return define(function () {
          return read(Marked.bytesOf(this), this.#at + offset);
        }, 'name', { value: row.name });
      }

      static method(methodName, body) {
        return define(function (argument) {
          return body(Marked.bytesOf(this), this.#at, argument);
        }, 'name', { value: methodName });
      }
    }

    const count = classRows.length;
    const names = [];
    const descriptors = [];
    for (let i = 0; i < count; i++) {
      names[i] = classRows[i].name;
      descriptors[i] = { get: Marked.getter(classRows[i]), enumerable: true, configurable: true };
    }

    const make = (bytes, at) => new Marked(bytes, at);
    // Makes an object with or without new, as the native constructors do.
    const Class = define(function () { return make(emptyDay(), 0); }, 'name', { value: name });
    const prototype = Marked.prototype;
    Class.prototype = prototype;
    define(prototype, 'constructor', { __proto__: null, value: Class, writable: true, configurable: true });
    for (let i = 0; i < methods.length; i++) {
      const methodName = methods[i][0];
      define(prototype, methodName, { __proto__: null, value: Marked.method(methodName, methods[i][1]),
        writable: true, configurable: true });
    }
    return { Class, make };
  }

  let empty;
  const emptyDay = () => { empty ??= new Bytes(layout.dayBytes); return empty; };

  // An argument check of a method: an Error with the method's text when it fails.
  const indexOf = (argument, refusal) => {
    if (!isInt32(argument)) throw new Error(refusal);
    return argument;
  };
  // The entries in use: the position of the first free one (a negative byte at `field`), or
  // all of them.
  const inUse = (bytes, at, entryBytes, field, entryCount) => {
    let used = 0;
    while (used < entryCount && READERS.int8(bytes, at + entryBytes * used + field) >= 0) used++;
    return used;
  };

  const hourThread = recordClass('ClientStatsDayDataHourlyJobThread', rows.hourThread, []);

  const sampleThread = recordClass('ClientStatsDayDataJobthread', rows.sampleThread, [
    ['jobIDShortStr', (bytes, at) => shortIdText(READERS.int32(bytes, at + layout.sampleThreadJobId))],
  ]);

  const threads = (threadClass, first, entryBytes, freeField) => [
    ['jobThread', (bytes, at, argument) => {
      const index = clamp(indexOf(argument, 'jobThread expects Int32 (idx)'), layout.threadCount);
      return threadClass.make(bytes, at + first + entryBytes * index);
    }],
    ['jobThreadMax', (bytes, at) => inUse(bytes, at + first, entryBytes, freeField, layout.threadCount)],
  ];

  const sample = recordClass('ClientStatsDayData', rows.sample,
    threads(sampleThread, layout.sampleThreads, layout.sampleThreadBytes, layout.sampleThreadStatus));

  const hour = recordClass('ClientStatsDayDataHourly', [],
    threads(hourThread, layout.hourThreads, layout.hourThreadBytes, layout.hourThreadSuccessful));

  const { samples, sampleBytes, sampleCount, hourly, hourBytes, hourCount } = layout;
  const makeSample = sample.make;
  const makeHour = hour.make;
  const day = recordClass('ClientStatsDay', rows.day, [
    ['data', (bytes, at, argument) => {
      const index = clamp(indexOf(argument, 'data expects Int32 (idx)'), sampleCount);
      return makeSample(bytes, at + samples + sampleBytes * index);
    }],
    ['dataMax', () => sampleCount],
    ['dataHourly', (bytes, at, argument) => {
      const index = clamp(indexOf(argument, 'dataHourly expects Int32 (idx)'), hourCount);
      return makeHour(bytes, at + hourly + hourBytes * index);
    }],
    ['dataHourlyMax', () => hourCount],
  ]);

  return {
    ClientStatsDay: day.Class,
    ClientStatsDayData: sample.Class,
    ClientStatsDayDataHourly: hour.Class,
    ClientStatsDayDataJobthread: sampleThread.Class,
    ClientStatsDayDataHourlyJobThread: hourThread.Class,
    dayOf: (arrayBuffer, at) => day.make(new Bytes(arrayBuffer), at),
  };
})
