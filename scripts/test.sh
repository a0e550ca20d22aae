#!/usr/bin/env bash
# Installs what is missing, builds and runs every test, then the same tests built with
# AddressSanitizer and UndefinedBehaviorSanitizer (preset asan), then a short run of every
# fuzzer (side by side), then builds the benchmarks. Every phase runs even when an earlier
# one failed; the run fails when any of them did. Every build here treats warnings as errors.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install.sh
./scripts/build.sh release

status=0
log=build/release/ctest.log
ctest --preset release -j "$(nproc)" 2>&1 | tee "$log" || status=1

asanLog=build/asan/ctest.log
rm -f "$asanLog"
{ ./scripts/build.sh asan && ctest --preset asan -j "$(nproc)" 2>&1 | tee "$asanLog"; } || status=1

./scripts/fuzz.sh "${KQ_FUZZ_SECONDS:-20}" || status=1

# The benchmarks are run by scripts/bench.sh (they report ratios, not pass or fail); build
# them so that they keep compiling.
cmake --build --preset release --target benchmarks || status=1

# A closing line for each test run: the tests that ran, from ctest's line per test.
# Skipped and disabled tests did not run and count on neither side.
summary() {
  local name=$1 file=$2
  if [[ ! -f $file ]]; then
    echo "$name: not run"
    return
  fi
  local passed failed
  passed=$(grep -cE 'Test +#[0-9]+: .* Passed +[0-9.]+ sec$' "$file" || true)
  failed=$(grep -E 'Test +#[0-9]+: .*\*\*\*' "$file" | grep -cvE '\*\*\*(Skipped|Not Run \(Disabled\))' || true)
  echo "$name: $passed passed, $failed failed"
}
summary "ctest (asan)" "$asanLog"
summary ctest "$log"
exit "$status"
