#!/usr/bin/env bash
# Installs what is missing, builds and runs every test, then the same tests built with
# AddressSanitizer and UndefinedBehaviorSanitizer (preset asan), then a short run of every
# fuzzer (side by side), and builds the benchmarks. Every phase runs even when an earlier
# one failed (a test run only after its build); the run fails when any of them did. Every
# build here treats warnings as errors.
#
# The next builds run beside each test run, at the lowest priority: they take only the
# processor time the tests leave (much, while tests wait out time-outs), and their output
# follows the test run's. What is left of such a build when its test run ends goes on at
# normal priority: on a busy machine the lowest would leave it almost nothing. The closing lines give each phase's time, on the clock and in CPU
# (user and system time of everything it ran), and each test run's counts.
#
# Every process the run starts carries KQ_TEST_RUN in its environment: a process still
# holding it at the end was left behind by a test, and fails the run (it is named and ended).
set -euo pipefail
cd "$(dirname "$0")/.."

KQ_TEST_RUN="$$-${EPOCHREALTIME/[.,]/}"
export KQ_TEST_RUN
# The compiler cache (ccache, kept in the user's home) serves the later runs of a checkout;
# the unity builds' generated files name their sources by absolute paths, so another
# checkout's first run compiles everything again.
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$PWD}

phaseLines=$(mktemp -d)
trap 'rm -rf "$phaseLines"' EXIT
ticksPerSecond=$(getconf CLK_TCK)

# The CPU time of the waited-for children of a process, in clock ticks: fields 16 and 17 of
# /proc/<pid>/stat, counted after the name, which ends with the last ')'.
childTicks() {
  local stat fields
  stat=$(</proc/"$1"/stat)
  read -ra fields <<<"${stat##*) }"
  echo $((fields[13] + fields[14]))
}
clock() { printf '%d:%02d' $(($1 / 60)) $(($1 % 60)); }

# phase <name> <command ...>: runs the command in a subshell that notes the phase's closing
# line (named by its start, so that the lines come in the order the phases started); its exit
# code is the command's.
phase() { phaseFrom "${EPOCHREALTIME/[.,]/}" "$@"; }
phaseFrom() {
  local start=$1 name=$2
  shift 2
  (
    self=$BASHPID
    status=0
    "$@" || status=$?
    wall=$(((${EPOCHREALTIME/[.,]/} - start) / 1000000))
    cpu=$(($(childTicks "$self") / ticksPerSecond))
    failed=
    ((status == 0)) || failed="   (failed: $status)"
    printf '  %-18s %8s %8s%s\n' "$name" "$(clock "$wall")" "$(clock "$cpu")" "$failed" >"$phaseLines/$start"
    exit "$status"
  )
}

# phaseBeside <name> <command ...>: the phase in the background at the lowest priority, its
# output kept until besideResult.
besidePid='' besideStart='' besideName='' besideCommand=()
besideLog=$phaseLines/beside.log
lowestPriority() {
  renice -n 19 -p "$BASHPID" >/dev/null
  "$@"
}
phaseBeside() {
  besideStart=${EPOCHREALTIME/[.,]/} besideName=$1 besideCommand=("${@:2}")
  phaseFrom "$besideStart" "$1" lowestPriority "${@:2}" >"$besideLog" 2>&1 &
  besidePid=$!
}
# The processes below a process, and below those.
descendants() {
  local child
  for child in $(pgrep -P "$1"); do
    echo "$child"
    descendants "$child"
  done
}
# The processes to end to stop the build of the phase beside (none once it has ended): the
# ninja of "cmake --build", which removes what it was writing, or a cmake configuring with
# everything it runs (its checks' own ninja among them: ended alone, a check would only
# fail, and the configuration would go on, its result wrong).
besideStoppers() {
  local pid
  for pid in $(descendants "$besidePid"); do
    [[ $(cat /proc/"$pid"/comm 2>/dev/null) == cmake ]] || continue
    if tr '\0' ' ' <"/proc/$pid/cmdline" 2>/dev/null | grep -q -- ' --build '; then
      pgrep -P "$pid" -x ninja
    else
      echo "$pid"
      descendants "$pid"
    fi
  done
}
# Waits for the phase started beside, prints its output and gives its exit code. A build
# still running when the test run beside it has ended would crawl on at the lowest priority
# on a busy machine, and the process cannot raise its priority again: it is stopped and goes
# on from there at normal priority, as a phase of its own.
besideResult() {
  local status=0 stopped=0 stoppers
  if [[ ! -e $phaseLines/$besideStart ]]; then
    stoppers=$(besideStoppers)
    # shellcheck disable=SC2086 # one PID a word
    [[ -n $stoppers ]] && kill -TERM $stoppers 2>/dev/null && stopped=1
  fi
  wait "$besidePid" || status=$?
  cat "$besideLog"
  ((stopped && status != 0)) || return "$status"
  sed -i "s/(failed: $status)\$/(stopped: went on at normal priority)/" "$phaseLines/$besideStart"
  phase "$besideName, rest" "${besideCommand[@]}"
}

configureAndBuild() { cmake --preset "$1" >/dev/null && cmake --build --preset "$1" "${@:2}"; }
# One slot more than processors: the tests that wait out time-outs, which ctest starts
# first, leave their processor to the others.
testRun() { ctest --preset "$1" -j "$(($(nproc) + 1))" 2>&1 | tee "build/$1/ctest.log"; }

runStart=${EPOCHREALTIME/[.,]/}
phase install ./scripts/install.sh

status=0
rm -f build/release/ctest.log build/asan/ctest.log

if phase "build release" configureAndBuild release; then
  phaseBeside "build asan" configureAndBuild asan
  phase "test release" testRun release || status=1
else
  status=1
  phaseBeside "build asan" configureAndBuild asan
fi
if besideResult; then
  phaseBeside "build fuzz" configureAndBuild fuzz --target fuzzers
  phase "test asan" testRun asan || status=1
else
  status=1
  phaseBeside "build fuzz" configureAndBuild fuzz --target fuzzers
fi
fuzzBuilt=0
besideResult || fuzzBuilt=$?

# The benchmarks are run by scripts/bench.sh (they report ratios, not pass or fail); build
# them so that they keep compiling. They take the release build's libraries.
phase "build benchmarks" configureAndBuild release --target benchmarks || status=1

if ((fuzzBuilt == 0)); then
  phase fuzzers ./scripts/fuzz.sh "${KQ_FUZZ_SECONDS:-20}" || status=1
else
  status=1
fi

runWall=$(((${EPOCHREALTIME/[.,]/} - runStart) / 1000000))
runCpu=$(($(childTicks $$) / ticksPerSecond))

# A closing line for each test run: the tests that ran, from ctest's line per test.
# Skipped and disabled tests did not run and count on neither side.
summary() {
  local name=$1 file=$2
  if [[ ! -f $file ]]; then
    echo "$name: not run"
    return
  fi
  local passed failures
  passed=$(grep -cE 'Test +#[0-9]+: .* Passed +[0-9.]+ sec$' "$file" || true)
  failures=$(grep -E 'Test +#[0-9]+: .*\*\*\*' "$file" | grep -vE '\*\*\*(Skipped|Not Run \(Disabled\))' || true)
  echo "$name: $passed passed, $(grep -c . <<<"$failures" || true) failed"
  # The failed tests by name: the closing lines are what a log cut to its end still shows.
  [[ -z $failures ]] || sed -E 's/^.*Test +#[0-9]+: +/  failed: /; s/ +\.+ */ /' <<<"$failures"
  [[ -z $failures ]] || failedAssertions "$(dirname "$file")/Testing/Temporary/LastTest.log"
}

# failedAssertions <ctest's LastTest.log>: each failed assertion in one line (the file and line,
# the message's first lines, the case the test traced), at most eight a test: CI shows only a
# log's closing lines, and a failure seen once by chance must say where it was.
failedAssertions() {
  [[ -f $1 ]] || return 0
  awk '
    function flush() {
      if (where != "" && shown < 8) print "    " where ": " substr(message, 1, 300) (trace == "" ? "" : " [" trace "]")
      if (where != "") shown++
      where = ""; message = ""; trace = ""; lines = 0; tracing = 0
    }
    / Testing: / { flush(); shown = 0; next }
    /^<end of output>/ { flush(); next }
    /: Failure$/ { flush(); where = $0; sub(/: Failure$/, "", where); sub(/^.*\//, "", where); next }
    where == "" { next }
    /^Google Test trace:/ { tracing = 1; next }
    tracing && /^[^ ]+:[0-9]+: / { line = $0; sub(/^[^ ]+:[0-9]+: /, "", line); trace = trace (trace == "" ? "" : "; ") line; next }
    tracing { flush(); next }
    lines < 6 { line = $0; gsub(/^ +| +$/, "", line); message = message (message == "" ? "" : " | ") line; lines++ }
    END { flush() }
  ' "$1"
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
echo "test.sh: phase times (wall, CPU user+sys; a build beside a test run shares its wall time)"
cat "$phaseLines"/[0-9]*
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
