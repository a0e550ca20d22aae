'use strict';
// Loads the probe module of this build: the add-on's classes and exports, and `_probe`
// (see probe/probeModule.cpp).
const path = require('node:path');

const binaryDir = process.env.KQ_BINARY_DIR || path.join(__dirname, '..', '..', 'build', 'release');
module.exports = require(path.join(binaryDir, 'nodejsProbe', 'nodeJsKQProbe.node'));
