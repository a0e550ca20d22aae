#!/usr/bin/env bash
# Builds the libFuzzer targets (clang, ASan + UBSan) and runs them side by side, as many at
# once as the machine has cores, each for a fixed time.
# Usage: scripts/fuzz.sh [seconds per target] [target name ...]   (default: 30 s, every target)
# KQ_FUZZ_JOBS: how many targets run at once (default: the number of cores).
# Seeds: fuzz/corpus/<name>/, dictionary: fuzz/dict/<name>.dict, options of a target's own
# (libFuzzer flags, one a line): fuzz/options/<name>.args, crashers kept as
# regressions: fuzz/regressions/<name>/ (every target's are replayed before any fuzzing).
# Each target's log and the input that made it fail: build/fuzz/artifacts/.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-30}
shift || true
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz --target fuzzers

binaries=build/fuzz/fuzz
artifacts=build/fuzz/artifacts
targets=("$@")
if ((${#targets[@]} == 0)); then
  for bin in "$binaries"/fuzz_*; do
    [[ -x $bin ]] && targets+=("${bin##*/fuzz_}")
  done
fi
if ((${#targets[@]} == 0)); then
  echo "fuzz: no targets built"
  exit 0
fi
for name in "${targets[@]}"; do
  [[ -x $binaries/fuzz_$name ]] || { echo "fuzz: no target named $name"; exit 2; }
done

jobs=${KQ_FUZZ_JOBS:-$(nproc)}
((jobs >= 1)) || jobs=1
mkdir -p "$artifacts"
work=$(mktemp -d)
declare -A running=()  # pid -> target
cleanup() {
  for pid in "${!running[@]}"; do kill "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

SECONDS=0
# The inputs that once failed, each target's in one process; the last input it started
# is the one it failed on.
failures=()
for name in "${targets[@]}"; do
  compgen -G "fuzz/regressions/$name/*" >/dev/null || continue
  log=$artifacts/$name.regressions.log
  if ! "$binaries/fuzz_$name" fuzz/regressions/"$name"/* >"$log" 2>&1; then
    tail -n 40 "$log"
    input=$(sed -n 's/^Running: //p' "$log" | tail -n 1)
    echo "fuzz: FAILED $name on regression ${input:-(none started)} (log: $log)"
    failures+=("$name")
  fi
done
if ((${#failures[@]})); then
  echo "fuzz: ${#failures[@]} target(s) fail on their regressions: ${failures[*]}"
  exit 1
fi

fuzz_one() {
  local name=$1
  local corpus=$work/$name
  mkdir -p "$corpus"
  local args=(-max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1
              -artifact_prefix="$artifacts/$name-")
  [[ -f fuzz/dict/$name.dict ]] && args+=(-dict="fuzz/dict/$name.dict")
  # Options of a target's own, one a line (for example a larger -max_len).
  if [[ -f fuzz/options/$name.args ]]; then
    local extra
    mapfile -t extra < "fuzz/options/$name.args"
    args+=("${extra[@]}")
  fi
  local seeds=()
  [[ -d fuzz/corpus/$name ]] && seeds+=("fuzz/corpus/$name")
  exec "$binaries/fuzz_$name" "${args[@]}" "$corpus" "${seeds[@]}" >"$artifacts/$name.log" 2>&1
}

# Reports a finished target; a failure names the input libFuzzer wrote.
report() {
  local name=$1 status=$2
  local log=$artifacts/$name.log
  if ((status == 0)); then
    local runs
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
    echo "fuzz: $name ran clean, ${runs:-?} inputs"
    return
  fi
  tail -n 40 "$log"
  local input
  input=$(sed -n 's/.*Test unit written to //p' "$log" | tail -n 1)
  echo "fuzz: FAILED $name (exit $status) on ${input:-no input written} (log: $log)"
  failures+=("$name")
}

wait_for_one() {
  local pid status=0
  wait -n -p pid "${!running[@]}" || status=$?
  local name=${running[$pid]}
  unset "running[$pid]"
  report "$name" "$status"
}

echo "fuzz: ${#targets[@]} targets for ${seconds}s each, $jobs at once"
for name in "${targets[@]}"; do
  while ((${#running[@]} >= jobs)); do wait_for_one; done
  fuzz_one "$name" &
  running[$!]=$name
done
while ((${#running[@]})); do wait_for_one; done

if ((${#failures[@]})); then
  echo "fuzz: ${#failures[@]} of ${#targets[@]} targets found a fault: ${failures[*]} (${SECONDS}s)"
  exit 1
fi
echo "fuzz: all ${#targets[@]} targets ran clean (${SECONDS}s)"
