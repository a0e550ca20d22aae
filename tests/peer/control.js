'use strict';
// The control channel: one JSON command per line in, one JSON reply per line out, in order.

const readline = require('node:readline');

async function serveLines(input, output, peer, stop) {
  const lines = readline.createInterface({ input, crlfDelay: Infinity });
  for await (const line of lines) {
    if (line.trim() === '') continue;
    let command;
    let reply;
    try {
      command = JSON.parse(line);
      reply = peer.control(command);
    } catch (error) {
      reply = { ok: false, error: `not JSON: ${error.message}` };
    }
    await new Promise((resolve) => output.write(`${JSON.stringify(reply)}\n`, resolve));
    if (command?.cmd === 'quit') await stop();
  }
}

module.exports = { serveLines };
