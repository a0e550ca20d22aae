#!/usr/bin/env bash
# Installs what is missing, builds, and runs the main job on its embedded default.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install.sh
./scripts/build.sh release
node scripts/demo.js build/release
node scripts/demoDataFiles.js build/release

# Decode a bundled bitmap through the BMP plug-in, as the farm's image host does.
out=build/release/demo.pam
build/release/tests/support/kqImageHost build/release/plugins/image/bmp/kqImageBmp64.so \
  tests/fixtures/bmp/demo.bmp -o "$out"
echo "decoded tests/fixtures/bmp/demo.bmp into $out"
