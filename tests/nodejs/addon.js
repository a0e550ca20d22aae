'use strict';
// Loads the built add-on the way a user's script would, from the build tree of this run.
const path = require('node:path');

const binaryDir = process.env.KQ_BINARY_DIR || path.join(__dirname, '..', '..', 'build', 'release');
module.exports = require(path.join(binaryDir, 'nodejs', 'nodeJsKQ.node'));
