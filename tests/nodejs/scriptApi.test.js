'use strict';
// The script API reference (docs/script-api.md) and the declarations (nodejs/nodeJsKQ.d.ts)
// against the built add-on: both are what the generator makes of the add-on and its
// descriptions, a class, method, property or export added, removed or renamed on either side
// is found, and the declarations carry the scripts of the docs through TypeScript's checker.

const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { describe, it, before } = require('node:test');
const { execFileSync, spawnSync } = require('node:child_process');

const sourceDir = process.env.KQ_SOURCE_DIR || path.join(__dirname, '..', '..');
const binaryDir = process.env.KQ_BINARY_DIR || path.join(sourceDir, 'build', 'release');
const reference = path.join(sourceDir, 'nodejs', 'reference');
const descriptions = require(path.join(reference, 'descriptions.js'));
const { readModel } = require(path.join(reference, 'apiModel.js'));
const { problems } = require(path.join(reference, 'render.js'));

// The fenced blocks of a markdown file with that info string.
function fencedBlocks(file, language) {
  const text = fs.readFileSync(path.join(sourceDir, file), 'utf8');
  return [...text.matchAll(new RegExp(`^\`\`\`${language}\\n([\\s\\S]*?)^\`\`\`$`, 'gm'))].map((match) => match[1]);
}

describe('script API reference', () => {
  it('docs/script-api.md and nodeJsKQ.d.ts are what the add-on and its descriptions give', () => {
    const run = spawnSync(process.execPath, [path.join(reference, 'generate.js'), '--check', binaryDir],
      { encoding: 'utf8' });
    assert.equal(run.status, 0, run.stderr);
  });

  describe('finds every disagreement', () => {
    let model;
    before(async () => { model = await readModel(path.join(binaryDir, 'nodejs', 'nodeJsKQ.node'), descriptions); });

    // A copy of the descriptions or the model, changed by `change` (the functions of the
    // descriptions' tries are left out: only the names count here).
    const changed = (object, change) => {
      const copy = JSON.parse(JSON.stringify(object));
      change(copy);
      return copy;
    };
    const withoutKey = (object, key) => { delete object[key]; };

    it('none between the add-on and the descriptions as they are', () => {
      assert.deepEqual(problems(model, descriptions), []);
    });

    const cases = [
      ['a method not described', (d) => withoutKey(d.classes.TCP.methods, 'setServer'), null,
        'method TCP.setServer: in the add-on, not described'],
      ['a method described and gone', (d) => { d.classes.TCP.methods.setServr = { sig: '(): void', text: '' }; }, null,
        'method TCP.setServr: described, not in the add-on'],
      ['a property not described', (d) => withoutKey(d.classes.JobSend.properties, 'framesDone'), null,
        'property JobSend.framesDone: in the add-on, not described'],
      ['a property described and gone', (d) => { d.classes.kqUint64.properties.middle = ''; }, null,
        'property kqUint64.middle: described, not in the add-on'],
      ['an export not described', (d) => withoutKey(d.exports, 'createTCP'), null,
        'export createTCP: in the add-on, not described'],
      ['a class added to the add-on', null, (m) => { m.classes.push({ ...m.classes.at(-1), name: 'Farm' }); },
        'class Farm: in the add-on, not described'],
      ['a class renamed in the add-on', null, (m) => { m.classes.find((c) => c.name === 'StatsType').name = 'StatType'; },
        'class StatType: in the add-on, not described'],
      ['a constant object renamed', null, (m) => { m.classes.find((c) => c.name === 'kqJob').properties[0].name = '_log'; },
        'property kqJob._log: in the add-on, not described'],
      ['a class that extends one whose member it describes otherwise',
        (d) => { d.classes.JobSend.properties.camera = 'another camera'; }, null,
        'class JobSend extends JobBasics: camera is not the same'],
      ['a class that extends one not described', (d) => { d.classes.JobSend.extends = ['JobRecord']; }, null,
        'class JobSend extends JobRecord: no described class'],
      ['a result of no known type', (d) => { d.classes.User.methods.at.sig = '(index: number): UserSetting'; }, null,
        'User.at: the type UserSetting is neither a class of the add-on nor a described type'],
      ['a property of a class not described', null,
        (m) => { m.classes.find((c) => c.name === 'JobSend').properties.find((p) => p.name === 'renderApp').type = 'App'; },
        'property JobSend.renderApp: its type App is no described class'],
    ];
    for (const [what, changeDescriptions, changeModel, expected] of cases) {
      it(what, () => {
        const found = problems(changeModel ? changed(model, changeModel) : model,
          changeDescriptions ? { ...descriptions, ...changed({ exports: descriptions.exports, classes: descriptions.classes },
            changeDescriptions) } : descriptions);
        assert.ok(found.includes(expected), `${expected}\nnot in:\n${found.join('\n')}`);
      });
    }
  });

  it('the declarations carry the scripts of README.md and docs/script-api.md through the type checker', () => {
    const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'kq-script-types-'));
    try {
      const scripts = [...fencedBlocks('README.md', 'js'), ...fencedBlocks('docs/script-api.md', 'js')];
      assert.ok(scripts.length >= 5, `only ${scripts.length} scripts found`);
      scripts.forEach((script, i) => fs.writeFileSync(path.join(folder, `script${i}.js`), script));
      // What the scripts use of Node.js itself.
      fs.writeFileSync(path.join(folder, 'node.d.ts'), [
        'declare var process: { env: { [name: string]: string | undefined }; argv: string[]; exit(code?: number): never };',
        'declare var console: { log(...values: unknown[]): void; error(...values: unknown[]): void };',
        'declare function require(id: string): any;',
      ].join('\n'));
      fs.writeFileSync(path.join(folder, 'tsconfig.json'), JSON.stringify({
        compilerOptions: {
          allowJs: true, checkJs: true, noEmit: true, target: 'es2022',
          lib: ['es2022'], module: 'commonjs', moduleResolution: 'node', types: [], baseUrl: '.',
          paths: { nodeJsKQ: [path.join(sourceDir, 'nodejs', 'nodeJsKQ.d.ts')] },
        },
        include: ['*.js', 'node.d.ts'],
      }));
      // A misspelt name fails the check: the declarations are really read.
      fs.writeFileSync(path.join(folder, 'misspelt.js'), "require('nodeJsKQ').createTCP().setServr('farm', 7773);\n");
      const misspelt = spawnSync('tsc', ['-p', folder], { encoding: 'utf8' });
      assert.match(misspelt.stdout, /misspelt\.js.*Property 'setServr' does not exist on type 'TCP'/);
      fs.rmSync(path.join(folder, 'misspelt.js'));
      execFileSync('tsc', ['-p', folder], { encoding: 'utf8' });
    } catch (error) {
      assert.fail(`${error.message}\n${error.stdout ?? ''}`);
    } finally {
      fs.rmSync(folder, { recursive: true, force: true });
    }
  });
});
