'use strict';
// The reference in its two forms, from the model of the loaded add-on (apiModel.js) and
// the descriptions (descriptions.js): docs/script-api.md for people and nodeJsKQ.d.ts for
// editors; and the list of everything on which the two disagree.

const BUILT_IN_TYPES = new Set(['number', 'string', 'boolean', 'void', 'undefined', 'Date']);

// ---- Disagreements

// Names in one list and not in the other, as "what: name is ...".
function differences(what, found, described) {
  const documented = new Set(described);
  const present = new Set(found);
  return [
    ...found.filter((name) => !documented.has(name)).map((name) => `${what} ${name}: in the add-on, not described`),
    ...described.filter((name) => !present.has(name)).map((name) => `${what} ${name}: described, not in the add-on`),
  ];
}

// The type names a TypeScript signature uses (its parameter names left out).
function typeNamesOf(signature) {
  return (signature.replace(/(\w+)\??:/g, '').match(/[A-Za-z_]\w*/g) ?? []);
}

function problems(model, descriptions) {
  const known = new Set([...BUILT_IN_TYPES, ...model.classes.map((c) => c.name), ...Object.keys(descriptions.types)]);
  const unknownTypes = (where, signature) => typeNamesOf(signature).filter((name) => !known.has(name))
    .map((name) => `${where}: the type ${name} is neither a class of the add-on nor a described type`);

  const found = [];
  const exported = Object.keys(descriptions.exports);
  found.push(...differences('export', model.exports.map((e) => e.name), exported));
  for (const name of exported.filter((e) => descriptions.exports[e].sig)) {
    found.push(...unknownTypes(`export ${name}`, descriptions.exports[name].sig));
  }
  found.push(...differences('class', model.classes.map((c) => c.name), Object.keys(descriptions.classes)));
  for (const klass of model.classes) {
    const described = descriptions.classes[klass.name];
    if (!described) continue;
    found.push(...differences(`method ${klass.name}.`, klass.methods, Object.keys(described.methods)).map(joinName));
    found.push(...differences(`property ${klass.name}.`, klass.properties.map((p) => p.name),
      Object.keys(described.properties)).map(joinName));
    for (const method of klass.methods.filter((m) => described.methods[m])) {
      found.push(...unknownTypes(`${klass.name}.${method}`, described.methods[method].sig));
    }
    for (const property of klass.properties.filter((p) => !known.has(p.type) && p.type !== 'constants')) {
      found.push(`property ${klass.name}.${property.name}: its type ${property.type} is no described class`);
    }
    found.push(...inheritanceProblems(model, descriptions, klass));
  }
  return found;
}

// A class that extends others must have every member of theirs, declared and described alike.
function inheritanceProblems(model, descriptions, klass) {
  const found = [];
  const own = memberDeclarations(klass, descriptions.classes[klass.name]);
  for (const baseName of descriptions.classes[klass.name].extends ?? []) {
    const base = model.classes.find((c) => c.name === baseName);
    if (!base || !descriptions.classes[baseName]) {
      found.push(`class ${klass.name} extends ${baseName}: no described class`);
      continue;
    }
    for (const [name, declaration] of memberDeclarations(base, descriptions.classes[baseName])) {
      if (own.get(name) !== declaration) found.push(`class ${klass.name} extends ${baseName}: ${name} is not the same`);
    }
  }
  return found;
}

// "method TCP. setServer: ..." reads "method TCP.setServer: ...".
function joinName(text) {
  return text.replace('. ', '.');
}

// ---- docs/script-api.md

const cell = (text) => String(text).replace(/\|/g, '\\|').replace(/\n/g, ' ');
const code = (text) => cell(`\`${text}\``);
const sentence = (text) => `${text[0].toUpperCase()}${text.slice(1)}.`;

// A stored description without its double quotes and trailing backslash-zero.
const descriptionText = (text) => (text ?? '').replace(/^"/, '').replace(/(\\0)?"$/, '');

function thrownText(errors) {
  return errors.map((error) => {
    const [kind, ...message] = error.split(': ');
    return `${kind} "${message.join(': ')}"`;
  }).join('; ');
}

// Without the description column when no constant has a description.
function constantsTable(constants) {
  const note = (constant) => (constant.listed ? descriptionText(constant.description) : 'the number of the listed constants');
  if (!constants.some(note)) {
    return ['| name | value |', '|---|---|', ...constants.map((c) => `| ${code(c.name)} | ${c.value} |`)].join('\n');
  }
  const lines = ['| name | value | description |', '|---|---|---|'];
  for (const constant of constants) lines.push(`| ${code(constant.name)} | ${constant.value} | ${cell(note(constant))} |`);
  return lines.join('\n');
}

function classSection(klass, described) {
  const lines = [`### ${klass.name}`, '', `${sentence(described.summary)} Scripts get one from ${described.obtain}.`, ''];
  if (klass.methods.length) {
    lines.push('| method | meaning | throws |', '|---|---|---|');
    for (const method of klass.methods) {
      const { sig, text } = described.methods[method];
      lines.push(`| ${code(`${method}${sig}`)} | ${cell(text)} | ${cell(thrownText(klass.thrown[method]))} |`);
    }
    lines.push('');
  }
  if (klass.properties.length) {
    lines.push('| property | type | access | meaning |', '|---|---|---|---|');
    for (const property of klass.properties) {
      const type = property.type === 'constants' ? 'constant object' : property.type;
      const writeError = klass.writeErrors[property.name];
      let access = property.writable ? 'read-write' : 'read-only';
      if (writeError) access += `; a value of another type: ${thrownText([writeError])}`;
      lines.push(`| ${code(property.name)} | ${type} | ${cell(access)} | ${cell(described.properties[property.name])} |`);
    }
    lines.push('');
  }
  for (const property of klass.properties.filter((p) => p.constants)) {
    lines.push(`#### ${klass.name}.${property.name}`, '', sentence(described.properties[property.name]), '',
      constantsTable(property.constants), '');
  }
  return lines.join('\n');
}

function markdown(model, descriptions, writingScripts) {
  const lines = [
    '# Script API of nodeJsKQ',
    '',
    '<!-- Generated by `node nodejs/reference/generate.js` from the built add-on and',
    '     nodejs/reference/descriptions.js (and writingScripts.md): edit those, not this file. -->',
    '',
    writingScripts.trim(),
    '',
    '## Reference',
    '',
    'The exports, then every class in the order the module registers it, each with its methods (on',
    'the prototype, in order) and properties (own properties of every object, in order). Types are',
    'those of the values the add-on gives; "throws" lists what a call without arguments (and the',
    'wrong calls worth knowing) throws. Methods that fetch or change something on the server return',
    'false on failure, and `TCP.errorMessage()` says why; nothing is thrown then.',
    '',
    '### Exports',
    '',
    '| export | meaning |',
    '|---|---|',
  ];
  for (const item of model.exports) {
    const described = descriptions.exports[item.name];
    const name = item.kind === 'function' ? `${item.name}${described.sig}` : item.name;
    const meaning = item.kind === 'function' ? described.text : `constant object: ${described}`;
    lines.push(`| ${code(name)} | ${cell(meaning)} |`);
  }
  lines.push('');
  lines.push('A constant object maps each name to its number and carries `properties`, a table from each',
    'number to `{name, value}` (and `description` where the farm has one, stored inside double',
    'quotes). A total such as `kqoTotalkqOptions` is a key only, with no entry in `properties`.', '');
  for (const item of model.exports.filter((e) => e.kind === 'constants')) {
    lines.push(`#### ${item.name}`, '', sentence(descriptions.exports[item.name]), '', constantsTable(item.constants), '');
  }
  for (const klass of model.classes) lines.push(classSection(klass, descriptions.classes[klass.name]));
  return `${lines.join('\n').trimEnd()}\n`;
}

// ---- nodeJsKQ.d.ts

const comment = (indent, text) => `${indent}/** ${text.replace(/\*\//g, '*\\/')} */`;

function constantsType(constants, indent) {
  const keys = constants.map((c) => `${indent}  readonly ${c.name}: ${c.value};`);
  return `{\n${keys.join('\n')}\n${indent}  readonly properties: ConstantTable;\n${indent}}`;
}

function propertyType(property, indent) {
  if (property.type === 'constants') return constantsType(property.constants, indent);
  return property.type;
}

// Each member of a class (methods, then properties, in order) with its declaration in the
// interface, description included. A member whose description is missing is left out.
function memberDeclarations(klass, described) {
  const members = new Map();
  for (const method of klass.methods.filter((m) => described.methods[m])) {
    members.set(method, [comment('    ', described.methods[method].text), `    ${method}${described.methods[method].sig};`]
      .join('\n'));
  }
  for (const property of klass.properties.filter((p) => described.properties[p.name] !== undefined)) {
    const readonly = property.writable ? '' : 'readonly ';
    members.set(property.name, [comment('    ', described.properties[property.name]),
      `    ${readonly}${property.name}: ${propertyType(property, '    ')};`].join('\n'));
  }
  return members;
}

function declarations(model, descriptions) {
  const classNames = model.classes.map((c) => c.name);
  const typeNames = [...classNames, ...Object.keys(descriptions.types), 'ConstantTable'];
  // Outside the namespace its types are named with it.
  const qualified = (text) => text.replace(new RegExp(`\\b(${typeNames.join('|')})\\b(?!\\??:)`, 'g'), 'nodeJsKQ.$1');

  const lines = [
    '// The script interface of nodeJsKQ.node (module jsKQ), for editors and type checks.',
    '// Generated by `node nodejs/reference/generate.js` from the built add-on and',
    '// nodejs/reference/descriptions.js: edit those, not this file. docs/script-api.md says more.',
    '',
    'declare namespace nodeJsKQ {',
    '  /** An entry of a constant object\'s `properties` table. */',
    '  interface ConstantEntry {',
    '    readonly name: string;',
    '    readonly value: number;',
    '    readonly description?: string;',
    '  }',
    '  /** The `properties` table of a constant object: number -> entry. */',
    '  interface ConstantTable {',
    '    readonly [value: number]: ConstantEntry;',
    '  }',
  ];
  for (const [name, type] of Object.entries(descriptions.types)) lines.push('', `  type ${name} = ${type};`);
  for (const klass of model.classes) {
    const described = descriptions.classes[klass.name];
    const bases = described.extends ?? [];
    // What the classes it extends declare is not declared again.
    const inherited = new Set(bases.flatMap((base) => [...memberDeclarations(
      model.classes.find((c) => c.name === base), descriptions.classes[base]).keys()]));
    const extension = bases.length ? ` extends ${bases.join(', ')}` : '';
    lines.push('', comment('  ', `${sentence(described.summary)} From ${described.obtain}.`),
      `  interface ${klass.name}${extension} {`);
    for (const [name, declaration] of memberDeclarations(klass, described)) {
      if (!inherited.has(name)) lines.push(declaration);
    }
    lines.push('  }');
  }
  lines.push('}', '', 'declare const nodeJsKQ: {');
  for (const item of model.exports) {
    const described = descriptions.exports[item.name];
    if (item.kind === 'function') {
      lines.push(comment('  ', described.text), `  ${item.name}${qualified(described.sig)};`);
    } else {
      lines.push(comment('  ', described), `  readonly ${item.name}: ${qualified(constantsType(item.constants, '  '))};`);
    }
  }
  lines.push('};', '', 'export = nodeJsKQ;');
  return `${lines.join('\n')}\n`;
}

module.exports = { problems, markdown, declarations };
