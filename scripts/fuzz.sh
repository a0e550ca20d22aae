#!/usr/bin/env bash
# Builds the libFuzzer targets (clang, ASan + UBSan) and runs each for a fixed time.
# Usage: scripts/fuzz.sh [seconds per target] [target name ...]
# Seeds: fuzz/corpus/<name>/, dictionary: fuzz/dict/<name>.dict,
# crashers kept as regressions: fuzz/regressions/<name>/ (replayed first).
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-30}
shift || true
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz --target fuzzers

targets=("$@")
if ((${#targets[@]} == 0)); then
  for bin in build/fuzz/fuzz/fuzz_*; do
    [[ -x $bin ]] && targets+=("${bin##*/fuzz_}")
  done
fi
if ((${#targets[@]} == 0)); then
  echo "fuzz: no targets built"
  exit 0
fi

mkdir -p build/fuzz/artifacts
for name in "${targets[@]}"; do
  bin=build/fuzz/fuzz/fuzz_$name
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
  args=(-max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1
        -artifact_prefix="build/fuzz/artifacts/$name-")
  [[ -f fuzz/dict/$name.dict ]] && args+=(-dict="fuzz/dict/$name.dict")
  if [[ -d fuzz/regressions/$name ]] && compgen -G "fuzz/regressions/$name/*" >/dev/null; then
    echo "fuzz: replaying regressions of $name"
    "$bin" fuzz/regressions/"$name"/*
  fi
  seeds=()
  [[ -d fuzz/corpus/$name ]] && seeds+=("fuzz/corpus/$name")
  echo "fuzz: $name for ${seconds}s"
  log=build/fuzz/artifacts/$name.log
  if ! "$bin" "${args[@]}" "$work" "${seeds[@]}" >"$log" 2>&1; then
    tail -n 60 "$log"
    echo "fuzz: $name found a fault (see build/fuzz/artifacts)"
    exit 1
  fi
  grep -E '^stat::number_of_executed_units' "$log" || true
  rm -rf "$work"
done
echo "fuzz: all targets ran clean"
