'use strict';
// How an answer's bytes travel: whole, or cut, stalled, dripped or never sent (the delivery
// faults of README.md). Every wait is bounded by LIMITS.holdMs so that a broken client never
// keeps the peer, or CI, waiting.

const { setTimeout: sleep } = require('node:timers/promises');
const { LIMITS } = require('./request.js');

const clampHold = (ms) => Math.min(Math.max(Number(ms ?? LIMITS.holdMs), 0), LIMITS.holdMs);

function write(socket, bytes) {
  if (bytes.length === 0 || socket.destroyed) return Promise.resolve();
  return new Promise((resolve) => socket.write(bytes, () => resolve()));
}

// Closes our side; the connection goes when the client closes too, or after the hold limit.
function finish(socket) {
  socket.end();
  const timer = setTimeout(() => socket.destroy(), LIMITS.holdMs);
  timer.unref();
  socket.once('close', () => clearTimeout(timer));
}

// Keeps the connection open without sending until the client closes it or `ms` have passed.
async function hold(socket, ms) {
  if (socket.destroyed) return;
  await Promise.race([
    new Promise((resolve) => socket.once('close', resolve)),
    sleep(clampHold(ms), undefined, { ref: false }),
  ]);
  socket.destroy();
}

async function drip(socket, bytes, intervalMs) {
  socket.setNoDelay(true);
  const stopAt = Date.now() + LIMITS.holdMs;
  for (let i = 0; i < bytes.length && !socket.destroyed && Date.now() < stopAt; i++) {
    await write(socket, bytes.subarray(i, i + 1));
    await sleep(Math.max(1, Number(intervalMs ?? 1)));
  }
}

const DELIVERIES = {
  whole: async (socket, { header, body }) => { await write(socket, Buffer.concat([header, body])); finish(socket); },
  headerCut: async (socket, { header }, p) => { await write(socket, header.subarray(0, p.bytes ?? 100)); finish(socket); },
  dataCut: async (socket, { header, body }, p) => {
    await write(socket, Buffer.concat([header, body.subarray(0, p.bytes ?? Math.floor(body.length / 2))]));
    finish(socket);
  },
  closeBeforeAnswer: async (socket) => finish(socket),
  noAnswer: (socket, message, p) => hold(socket, p.holdMs),
  stall: async (socket, { header, body }, p) => {
    const message = Buffer.concat([header, body]);
    await write(socket, message.subarray(0, p.afterBytes ?? header.length + Math.floor(body.length / 2)));
    await hold(socket, p.holdMs);
  },
  drip: async (socket, { header, body }, p) => { await drip(socket, Buffer.concat([header, body]), p.intervalMs); finish(socket); },
};

// Faults that act before the request is read.
const BEFORE_READING = {
  resetBeforeRead: (socket) => socket.resetAndDestroy(),
};

function deliver(socket, message, answer) {
  const delivery = DELIVERIES[answer.fault] ?? DELIVERIES.whole;
  return delivery(socket, message, answer.params ?? {});
}

module.exports = { deliver, finish, DELIVERIES, BEFORE_READING };
