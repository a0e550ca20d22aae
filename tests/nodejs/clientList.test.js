'use strict';
// ClientList, ClientStatus and ClientStatusThread: views of a TCP object's client list, as
// the test peer (in a child process) serves it. Every property and method of a client, a
// cloud connector and their slots; positions and slots outside the entry; views taken
// earlier showing what each later answer has at their place. That views keep their TCP
// object alive is tested in lifetime.test.js.

const { describe, it, before, after, beforeEach } = require('node:test');
const assert = require('node:assert/strict');
const { startFarm, whileFetching, kq } = require('./farmPeer.js');
const { percentOf } = require('./statsFiles.js');
const { assertShape, assertForeignReceiversRefused, assertRefusals } = require('./dataFileClasses.js');
const { wideAsRead } = require('./recordFields.js');

const JOB = '81985529216486895';  // 0x0123456789ABCDEF
const RENDER01 = {
  name: 'render01', version: '8.3.03', loggedUser: 'J\u00fcrgen', service: true, noUserInteraction: 120,
  textureSpace: 4096, cpu: 255, gpu: 51, tempHDD: -3, threads: 2, gpuTemperature: 71,
  slots: [
    { jobID: JOB, seqStart: 1.5, seqEnd: 100, seqStep: 2, seqStartJobNr: 3, seqEndJobNr: 50, seqStepJobNr: -1,
      multiFrameID: -2, preview: true, counter: 7, status: 3, cpu: 128, availMemoryMB: 16000, memoryMB: 2048 },
    { jobID: 5, status: 3, memoryMB: 0 },
  ],
};
const RENDER02 = {
  name: 'render02', threads: 1, slots: [{ status: 1, counter: 900, availMemoryMB: -1, memoryMB: -4 }],
};
const CLOUD = { name: 'cloud-east', threads: 12, slots: [{ status: 1 }] };
// The farm's first answer: render02, the connector, render01.
const FIRST = { clients: [RENDER01, RENDER02], connectors: [CLOUD], order: [1, 10000, 0] };

let farm;
before(async () => { farm = await startFarm(); });
after(() => farm.stop());
beforeEach(() => farm.reset());

async function connectedTo(answer) {
  await farm.command({ cmd: 'clients', ...answer });
  const tcp = farm.connect();
  assert.equal(tcp.clientGetList(), true, tcp.errorMessage());
  return tcp;
}

describe('ClientList', () => {
  it('is empty before the first answer', () => {
    const list = kq.createTCP().clients;
    assertShape(list, 'ClientList');
    assert.deepEqual([list.count(), list.clientStatus(0), list.at(0)], [0, '', undefined]);
  });

  it('lists clients and connectors in the order of the answer, with their status texts', async () => {
    const list = (await connectedTo(FIRST)).clients;
    assert.equal(list.count(), 3);
    assert.deepEqual([0, 1, 2].map((position) => list.at(position).name), ['render02', 'cloud-east', 'render01']);
    assert.deepEqual([list.clientStatus(0), list.clientStatus(1)], ['Idle for 15m', '12 Cloud VMs']);
    assert.match(list.clientStatus(2), /^\[2\] .* Rendering Job\| \|5\| Rendering Job\| $/);
    for (const position of [-1, 3, 1529, 2 ** 31 - 1, -(2 ** 31)]) {
      assert.equal(list.at(position), undefined, `at(${position})`);
      assert.equal(list.clientStatus(position), '');
    }
  });

  it('shows every field of a client entry and of its slots', async () => {
    const entry = (await connectedTo(FIRST)).clients.at(2);
    assertShape(entry, 'ClientStatus');
    assert.deepEqual({ ...entry }, {
      name: 'render01', StructureID: 0x0205, VariablesID: 2, localTextureSpaceUsed: 4096, maxJobThreads: 2,
      CPU_Usage: 100, GPU_Usage: 20, gpuTemperature: 71, isRunningAsService: true, availMemoryMB: 16000,
      loggedUser: wideAsRead('J\u00fcrgen'), noUserInteraction: 120, version: '8.3.03', tempHDD: -3,
    });

    const slot = entry.jobThread(0);
    assertShape(slot, 'ClientStatusThread');
    const { jobID, ...numbers } = { ...slot };
    assert.deepEqual([jobID.constructor.name, jobID.lower, jobID.upper], ['kqUint64', 0x89ABCDEF, 0x01234567]);
    assert.deepEqual(numbers, {
      jobSeqStart: 1.5, jobSeqStartJobNr: 3, jobSeqEnd: 100, jobSeqEndJobNr: 50, jobSeqStep: 2, jobSeqStepJobNr: -1,
      jobMultiFrameID: -2, jobIsPreview: true, jobStatus: 7, clientStatus: 3, jobCPU_Usage: percentOf(128),
      jobMemoryUsageMB: 2048,
    });
    assert.deepEqual([slot.isRendering(), slot.hasKSOLoaded()], [true, true]);
    assert.match(slot.clientStatusAsStringSingle(), /^\{.+\} Rendering Job$/);

    // Status 3 with a job value of 1000 or less is no rendering; no memory, no scene loaded.
    const second = entry.jobThread(1);
    assert.deepEqual([second.isRendering(), second.hasKSOLoaded(), second.clientStatusAsStringSingle()],
      [false, false, '|5| Rendering Job']);
    const idle = entry.jobThread(7);
    assert.deepEqual([idle.jobID.lower, idle.clientStatus, idle.isRendering(), idle.clientStatusAsStringSingle()],
      [0, 0, false, 'Off']);
  });

  it('gives a client its 8 slots and a cloud connector its 1,000, and nothing beyond', async () => {
    const list = (await connectedTo(FIRST)).clients;
    const [client, connector] = [list.at(0), list.at(1)];
    assert.deepEqual([client.availMemoryMB, client.jobThread(0).hasKSOLoaded()], [-1, false]);
    assert.equal(client.jobThread(7).clientStatus, 0);
    assert.equal(connector.jobThread(999).clientStatus, 0);
    assert.equal(connector.jobThread(0).clientStatus, 1);
    for (const [entry, outside] of [[client, [8, 999, -1]], [connector, [1000, -1, 2 ** 31 - 1]]]) {
      for (const slot of outside) assert.equal(entry.jobThread(slot), undefined, `${entry.name} slot ${slot}`);
    }
  });

  it('has views that show, at every access, what the latest answer has at their place', async () => {
    const tcp = await connectedTo(FIRST);
    const list = tcp.clients;
    // Views of the render client at 2, the connector at 1, and a slot of each.
    const viewsNow = () => {
      const [client, connector] = [list.at(2), list.at(1)];
      return { client, connector, slot: client?.jobThread(0), farSlot: connector?.jobThread(999) };
    };
    const read = ({ client, connector, slot, farSlot }) => ({
      client: [client?.name, client?.loggedUser, client?.CPU_Usage],
      connector: [connector?.name, connector?.maxJobThreads],
      slot: [slot?.jobStatus, slot?.jobCPU_Usage, slot?.isRendering(), slot?.clientStatusAsStringSingle()],
      farSlot: [farSlot?.clientStatus, farSlot?.hasKSOLoaded()],
    });
    const kept = viewsNow();
    const first = read(kept);
    assert.deepEqual(first.client, ['render01', wideAsRead('J\u00fcrgen'), 100]);
    // A failed request changes nothing.
    await farm.queue({ forType: 19, fault: 'closeBeforeAnswer' });
    assert.equal(tcp.clientGetList(), false);
    assert.deepEqual(read(kept), first);

    // The same places with changed data.
    const changed = { ...RENDER01, loggedUser: 'Ann', cpu: 51,
      slots: [{ ...RENDER01.slots[0], counter: 9, status: 1, cpu: 255 }, ...RENDER01.slots.slice(1)] };
    await farm.command({ cmd: 'clients', clients: [changed, RENDER02], connectors: [{ ...CLOUD, threads: 30 }],
      order: [1, 10000, 0] });
    assert.equal(tcp.clientGetList(), true, tcp.errorMessage());
    assert.deepEqual(read(kept), read(viewsNow()));
    assert.deepEqual([read(kept).client, read(kept).connector, read(kept).slot.slice(0, 3)],
      [['render01', 'Ann', 20], ['cloud-east', 30], [9, 100, false]]);

    // A shorter list, with a client where the connector stood: what the list no longer has
    // reads undefined, and the connector's view now shows the client, with 8 slots.
    await farm.command({ cmd: 'clients', clients: [RENDER02, { ...RENDER01, name: 'render09' }], order: [0, 1] });
    assert.equal(tcp.clientGetList(), true, tcp.errorMessage());
    const nothing = [undefined, undefined];
    assert.deepEqual(read(kept), {
      client: [...nothing, undefined], connector: ['render09', 2], slot: [...nothing, ...nothing], farSlot: nothing,
    });
    assert.deepEqual(Object.keys(kept.client), Object.keys(kept.connector));
    assert.deepEqual([kept.client.jobThread(0), kept.connector.jobThread(999)], nothing);
    assert.equal(kept.connector.jobThread(0).jobStatus, 7);

    // The list grows again: the views read their places again.
    await farm.command({ cmd: 'clients', ...FIRST });
    assert.equal(tcp.clientGetList(), true, tcp.errorMessage());
    assert.deepEqual(read(kept), first);
  });

  it('has views made while a script fetches the list anew that show the new list', async () => {
    const tcp = await connectedTo(FIRST);
    const list = tcp.clients;
    const SHORTER = { clients: [RENDER02, { ...RENDER01, name: 'render09' }], order: [0, 1] };
    await farm.command({ cmd: 'clients', ...SHORTER });
    // Defining a read-only accessor reads "set" through Object.prototype: the script there
    // fetches the shorter list while at() makes its view.
    const entry = whileFetching(tcp, 'clientGetList', () => list.at(2));
    assert.equal(list.count(), 2);
    assert.deepEqual([entry.name, entry.jobThread(0)], [undefined, undefined]);

    // And while jobThread makes a view of a connector's slot 999: a client stands there now.
    await farm.command({ cmd: 'clients', ...FIRST });
    assert.equal(tcp.clientGetList(), true, tcp.errorMessage());
    const connector = list.at(1);
    await farm.command({ cmd: 'clients', ...SHORTER });
    const slot = whileFetching(tcp, 'clientGetList', () => connector.jobThread(999));
    assert.deepEqual([connector.name, slot.clientStatus, slot.isRendering()], ['render09', undefined, undefined]);
  });

  it('refuses arguments of the wrong type with its texts', async () => {
    const list = (await connectedTo(FIRST)).clients;
    const entry = list.at(0);
    assertRefusals([
      [list, 'at', ['1'], 'at expects Int32 (id)'],
      [list, 'at', [], 'at expects Int32 (id)'],
      [list, 'clientStatus', [0.5], 'clientStatus expects Int32 (id)'],
      [entry, 'jobThread', [1.5], 'jobThread expects Int32 (id)'],
    ]);
  });

  it('has views that refuse foreign receivers, and objects of its own constructors that show nothing', async () => {
    const list = (await connectedTo(FIRST)).clients;
    const entry = list.at(2);
    const slot = entry.jobThread(0);
    assertForeignReceiversRefused({ ClientList: list, ClientStatus: entry, ClientStatusThread: slot,
      ClientStatsDayData: kq.datafiles()._kqClientStats_data().days(0).data(0) });

    const [List, Status, Thread] = [list.constructor, entry.constructor, slot.constructor];
    assert.throws(() => new List().count(), (e) => e.message === 'this ClientList has no client list');
    assert.throws(() => new Status().name, (e) => e.message === 'this ClientStatus has no client entry');
    assert.throws(() => Status().jobThread(0), (e) => e.message === 'this ClientStatus has no client entry');
    assert.throws(() => new Thread().isRendering(),
      (e) => e.message === 'this ClientStatusThread has no job-thread slot');
  });
});
