'use strict';
// The main job on its embedded default: load the add-on as a script would and use it.
const path = require('node:path');

const binaryDir = path.resolve(process.argv[2] || path.join(__dirname, '..', 'build', 'release'));
const kq = require(path.join(binaryDir, 'nodejs', 'nodeJsKQ.node'));

const jobId = kq.kqUint64(0xDEADBEEF, 0x01234567);
console.log(`kqUint64(lower 0x${jobId.lower.toString(16)}, upper 0x${jobId.upper.toString(16)}) = ${jobId.toUint64Str()}`);
