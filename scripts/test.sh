#!/usr/bin/env bash
# Installs what is missing, builds and runs every test, then a short run of every fuzzer.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install.sh
./scripts/build.sh release

log=build/release/ctest.log
set +e
ctest --preset release -j "$(nproc)" 2>&1 | tee "$log"
ctest_status=${PIPESTATUS[0]}
set -e

./scripts/fuzz.sh "${KQ_FUZZ_SECONDS:-20}"

# The benchmarks are run by hand (they report ratios, not pass or fail); build them so
# that they keep compiling.
cmake --preset bench >/dev/null
cmake --build --preset bench --target benchmarks

# One closing line for the whole run: ctest's count (the fuzzers stop the run on a fault).
summary=$(grep -E '[0-9]+% tests passed, [0-9]+ tests? failed out of [0-9]+' "$log" | tail -n 1)
failed=$(sed -E 's/.* ([0-9]+) tests? failed out of.*/\1/' <<<"$summary")
total=$(sed -E 's/.*out of ([0-9]+).*/\1/' <<<"$summary")
echo "ctest: $((total - failed)) passed, $failed failed"
exit "$ctest_status"
