'use strict';
// Writes the script API reference, docs/script-api.md, and the add-on's TypeScript
// declarations, nodejs/nodeJsKQ.d.ts, from the built add-on and the descriptions; with
// --check it writes nothing and fails when the add-on and the descriptions disagree or when
// either file differs from what it would write.
//   node nodejs/reference/generate.js [--check] [build folder, default build/release]

const fs = require('node:fs');
const path = require('node:path');
const descriptions = require('./descriptions.js');
const { readModel } = require('./apiModel.js');
const { problems, markdown, declarations } = require('./render.js');

const sourceDir = path.join(__dirname, '..', '..');
const OUTPUTS = { markdown: 'docs/script-api.md', declarations: 'nodejs/nodeJsKQ.d.ts' };

// The first line where two texts differ, for the message of an out-of-date file.
function firstDifference(expected, actual) {
  const wanted = expected.split('\n');
  const have = actual.split('\n');
  const line = wanted.findIndex((text, i) => text !== have[i]);
  const at = line < 0 ? wanted.length : line;
  return `line ${at + 1}: expected ${JSON.stringify(wanted[at] ?? '')}, found ${JSON.stringify(have[at] ?? '')}`;
}

async function main(argv) {
  const check = argv.includes('--check');
  const binaryDir = path.resolve(argv.find((arg) => !arg.startsWith('--')) ?? path.join(sourceDir, 'build', 'release'));
  const model = await readModel(path.join(binaryDir, 'nodejs', 'nodeJsKQ.node'), descriptions);

  const disagreements = problems(model, descriptions);
  if (disagreements.length) {
    console.error(`The add-on and nodejs/reference/descriptions.js disagree:\n  ${disagreements.join('\n  ')}`);
    return 1;
  }
  const writingScripts = fs.readFileSync(path.join(__dirname, 'writingScripts.md'), 'utf8');
  const texts = {
    [OUTPUTS.markdown]: markdown(model, descriptions, writingScripts),
    [OUTPUTS.declarations]: declarations(model, descriptions),
  };
  let status = 0;
  for (const [file, text] of Object.entries(texts)) {
    const target = path.join(sourceDir, file);
    if (!check) {
      fs.writeFileSync(target, text);
      console.log(`wrote ${file}`);
      continue;
    }
    const current = fs.existsSync(target) ? fs.readFileSync(target, 'utf8') : '';
    if (current === text) continue;
    console.error(`${file} is not what the add-on and the descriptions give (${firstDifference(text, current)}); `
      + 'run node nodejs/reference/generate.js');
    status = 1;
  }
  return status;
}

main(process.argv.slice(2)).then((status) => process.exit(status), (error) => {
  console.error(error);
  process.exit(1);
});
