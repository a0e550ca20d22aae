#!/usr/bin/env bash
# Installs what is missing, builds, and runs the main job on its embedded default.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install.sh
./scripts/build.sh release
node scripts/demo.js build/release
