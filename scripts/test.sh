#!/usr/bin/env bash
# Installs what is missing, builds and runs every test, then a short run of every fuzzer.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install.sh
./scripts/build.sh release
ctest --preset release -j "$(nproc)"
./scripts/fuzz.sh "${KQ_FUZZ_SECONDS:-20}"
