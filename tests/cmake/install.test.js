'use strict';
// `cmake --install` of the build into a fresh prefix: every deliverable where the README
// says, the scene parser under its SONAME with the unversioned link, and the installed
// add-on and tools working from there.

const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { describe, it, before, after } = require('node:test');
const { execFileSync } = require('node:child_process');

const binaryDir = process.env.KQ_BINARY_DIR || path.join(__dirname, '..', '..', 'build', 'release');

describe('cmake --install', () => {
  let prefix;
  before(() => {
    prefix = fs.mkdtempSync(path.join(os.tmpdir(), 'kq-install-'));
    execFileSync('cmake', ['--install', binaryDir, '--prefix', prefix], { encoding: 'utf8' });
  });
  after(() => fs.rmSync(prefix, { recursive: true, force: true }));

  it('puts every deliverable in the prefix layout, and nothing else', () => {
    const plugins = 'lib/kq/plugins';
    const expected = [
      'bin/kqtestFtp', 'bin/kqWait', 'bin/kqWriteFile',
      'lib/node_modules/nodeJsKQ/nodeJsKQ.node', 'lib/node_modules/nodeJsKQ/nodeJsKQ.d.ts',
      'lib/node_modules/nodeJsKQ/package.json',
      ...['Bmp', 'Dpx', 'Hdr', 'Rla', 'Pic', 'Psd'].map((format) => `${plugins}/kqImage${format}64.so`),
      `${plugins}/liblx_kqSceneParserLightwave64.so.1`, `${plugins}/liblx_kqSceneParserLightwave64.so`,
    ];
    const installed = execFileSync('find', [prefix, '(', '-type', 'f', '-o', '-type', 'l', ')'], { encoding: 'utf8' })
      .trim().split('\n').map((file) => path.relative(prefix, file));
    assert.deepEqual(installed.sort(), expected.sort());
    const parser = path.join(prefix, plugins, 'liblx_kqSceneParserLightwave64.so');
    assert.equal(fs.readlinkSync(parser), 'liblx_kqSceneParserLightwave64.so.1');
    assert.ok(fs.lstatSync(`${parser}.1`).isFile());
    for (const program of ['kqtestFtp', 'kqWait', 'kqWriteFile']) {
      assert.ok(fs.statSync(path.join(prefix, 'bin', program)).mode & 0o111, `${program} is executable`);
    }
  });

  it('gives scripts the add-on as the package nodeJsKQ, with its declarations', () => {
    const packageFolder = path.join(prefix, 'lib', 'node_modules', 'nodeJsKQ');
    const manifest = JSON.parse(fs.readFileSync(path.join(packageFolder, 'package.json'), 'utf8'));
    assert.deepEqual([manifest.name, manifest.main, manifest.types], ['nodeJsKQ', 'nodeJsKQ.node', 'nodeJsKQ.d.ts']);
    const script = "const kq = require('nodeJsKQ'); console.log(require.resolve('nodeJsKQ'), kq.kqUint64(5, 1).toUint64Str());";
    const printed = execFileSync(process.execPath, ['-e', script],
      { cwd: os.tmpdir(), encoding: 'utf8', env: { ...process.env, NODE_PATH: path.join(prefix, 'lib', 'node_modules') } });
    assert.equal(printed, `${path.join(packageFolder, 'nodeJsKQ.node')} 4294967301\n`);
  });

  it('runs the installed tools', () => {
    const file = path.join(prefix, 'note.txt');
    execFileSync(path.join(prefix, 'bin', 'kqWriteFile'), [file, 'written', 'here']);
    assert.match(fs.readFileSync(file, 'utf8'), /written here/);
    assert.match(execFileSync(path.join(prefix, 'bin', 'kqWait'), ['1'], { encoding: 'utf8' }), /Waiting 1 msec/);
  });
});
