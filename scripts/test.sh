#!/usr/bin/env bash
# Installs what is missing, builds and runs every test, then the same tests built with
# AddressSanitizer and UndefinedBehaviorSanitizer (preset asan), then a short run of every
# fuzzer (side by side), then builds the benchmarks. Every phase runs even when an earlier
# one failed (a test run only after its build); the run fails when any of them did. Every
# build here treats warnings as errors.
#
# Every process the run starts carries KQ_TEST_RUN in its environment: a process still
# holding it at the end was left by a test, and fails the run (it is named and ended). The
# closing lines give each phase's time, on the clock and in CPU (user and system time of
# everything it ran), and each test run's counts.
set -euo pipefail
cd "$(dirname "$0")/.."

KQ_TEST_RUN="$$-${EPOCHREALTIME/[.,]/}"
export KQ_TEST_RUN
# The compiler cache (ccache, kept in the user's home) takes sources below this folder as
# the same wherever the tree is checked out.
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$PWD}

ticksPerSecond=$(getconf CLK_TCK)
phaseLines=()
# The CPU time of the waited-for children of this shell, in clock ticks: fields 16 and 17
# of /proc/<pid>/stat, counted after the name, which ends with the last ')'.
childTicks() {
  local stat
  stat=$(</proc/$$/stat)
  read -ra fields <<<"${stat##*) }"
  echo $((fields[13] + fields[14]))
}
clock() { printf '%d:%02d' $(($1 / 60)) $(($1 % 60)); }
# phase <name> <command ...>: runs the command and notes its times; its exit code is the
# command's.
phase() {
  local name=$1 status=0
  shift
  local startWall=${EPOCHREALTIME/[.,]/} startTicks
  startTicks=$(childTicks)
  "$@" || status=$?
  local wall=$(((${EPOCHREALTIME/[.,]/} - startWall) / 1000000))
  local cpu=$((($(childTicks) - startTicks) / ticksPerSecond))
  phaseLines+=("$(printf '  %-18s %8s %8s%s' "$name" "$(clock "$wall")" "$(clock "$cpu")" \
    "$( ((status == 0)) || echo "   (failed: $status)")")")
  return "$status"
}

runStart=${EPOCHREALTIME/[.,]/}
runStartTicks=$(childTicks)
phase install ./scripts/install.sh

status=0
configureAndBuild() { cmake --preset "$1" >/dev/null && cmake --build --preset "$1" "${@:2}"; }
testRun() {
  local preset=$1 log=build/$1/ctest.log
  ctest --preset "$preset" -j "$(nproc)" 2>&1 | tee "$log"
}

rm -f build/release/ctest.log build/asan/ctest.log
if phase "build release" configureAndBuild release; then
  phase "test release" testRun release || status=1
else
  status=1
fi
# The benchmarks are run by scripts/bench.sh (they report ratios, not pass or fail); build
# them so that they keep compiling. They take the release build's libraries.
phase "build benchmarks" configureAndBuild release --target benchmarks || status=1

if phase "build asan" configureAndBuild asan; then
  phase "test asan" testRun asan || status=1
else
  status=1
fi

if phase "build fuzz" configureAndBuild fuzz --target fuzzers; then
  phase fuzzers ./scripts/fuzz.sh "${KQ_FUZZ_SECONDS:-20}" || status=1
else
  status=1
fi

runWall=$(((${EPOCHREALTIME/[.,]/} - runStart) / 1000000))
runCpu=$((($(childTicks) - runStartTicks) / ticksPerSecond))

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

# The processes that carry this run's mark, but this shell and the subshell that runs this
# (a process substitution of it). The process list is taken before grep starts, so that grep
# does not find itself.
leftovers() {
  local processes=(/proc/[0-9]*/environ) file pid
  for file in $(grep -lzxF "KQ_TEST_RUN=$KQ_TEST_RUN" "${processes[@]}" 2>/dev/null); do
    pid=${file#/proc/}
    pid=${pid%/environ}
    [[ $pid == "$$" || $pid == "$BASHPID" ]] || echo "$pid"
  done
}

echo
echo "test.sh: phase times (wall, CPU user+sys)"
printf '%s\n' "${phaseLines[@]}"
printf '  %-18s %8s %8s\n' total "$(clock "$runWall")" "$(clock "$runCpu")"
summary "ctest (asan)" build/asan/ctest.log
summary ctest build/release/ctest.log

mapfile -t left < <(leftovers)
if ((${#left[@]})); then
  echo "test.sh: ${#left[@]} process(es) of this run still running, now ended:"
  for pid in "${left[@]}"; do
    echo "  $pid $(tr '\0' ' ' </proc/"$pid"/cmdline 2>/dev/null)"
  done
  kill "${left[@]}" 2>/dev/null || true
  for _ in $(seq 50); do
    mapfile -t left < <(leftovers)
    ((${#left[@]})) || break
    sleep 0.1
  done
  ((${#left[@]} == 0)) || kill -KILL "${left[@]}" 2>/dev/null || true
  status=1
else
  echo "test.sh: no process of this run left"
fi
exit "$status"
