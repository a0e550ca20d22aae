'use strict';
// Starts the test peer as a child process and drives it through its stdio control channel:
//   const peer = await startPeer();
//   await peer.queue({ status: { code: 1 } });
//   await peer.control({ cmd: 'addJob', job: { id: '5', user: 'alice' } });
//   ... a client talks to 127.0.0.1:peer.port ...
//   const requests = await peer.requests();
//   await peer.stop();

const { spawn } = require('node:child_process');
const path = require('node:path');
const readline = require('node:readline');

// `options` are further options of peer.js, e.g. ['--port', '7773'].
async function startPeer(options = []) {
  const child = spawn(process.execPath, [path.join(__dirname, 'peer.js'), '--control', 'stdio', ...options],
    { stdio: ['pipe', 'pipe', 'inherit'] });
  const lines = readline.createInterface({ input: child.stdout })[Symbol.asyncIterator]();
  const exited = new Promise((resolve) => child.once('exit', resolve));

  const readLine = async () => {
    const { value, done } = await lines.next();
    if (done) throw new Error('the test peer ended');
    return value;
  };
  const first = await readLine();
  const port = Number(/^PORT (\d+)$/.exec(first)?.[1]);
  if (!port) throw new Error(`the test peer said "${first}"`);

  // Replies come in the order of the commands; one command at a time keeps that simple.
  let pending = Promise.resolve();
  const send = (command) => {
    const reply = pending.then(async () => {
      child.stdin.write(`${JSON.stringify(command)}\n`);
      return JSON.parse(await readLine());
    });
    pending = reply.catch(() => {});
    return reply;
  };
  const sendOk = async (command) => {
    const reply = await send(command);
    if (!reply.ok) throw new Error(`peer refused ${command.cmd}: ${reply.error}`);
    return reply;
  };

  return {
    port,
    send,
    queue: (answer) => sendOk({ cmd: 'queue', answer }),
    config: (settings) => sendOk({ cmd: 'config', ...settings }),
    // Any command of README.md that must succeed, e.g. control({ cmd: 'addJob', job: { id: '5' } }).
    control: sendOk,
    requests: async () => (await sendOk({ cmd: 'requests' })).requests,
    lastRequest: async () => (await sendOk({ cmd: 'last' })).request,
    status: () => sendOk({ cmd: 'status' }),
    reset: () => sendOk({ cmd: 'reset' }),
    async stop() {
      child.stdin.end();
      await exited;
    },
  };
}

module.exports = { startPeer };
