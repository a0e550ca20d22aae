#!/usr/bin/env bash
# Shows that the fuzz targets find the faults they exist to find: plants each fault of
# fuzz/planted/ in turn into a scratch copy of the committed tree (HEAD as git archive gives
# it, nothing of the working tree), builds there each target that must find it, fuzzes each
# from a fresh copy of its sound seeds as scripts/fuzz.sh does, and takes the fault back out.
#
# A fault counts as found only where the target's own check fails: the target aborts from its
# own source (fuzz/), as every target reports a wrong result. A failure anywhere else (a crash,
# a sanitizer's report, a trap or an abort in other code, a time-out) is not the fault found:
# its frame is noted and fuzzing goes on for the time left, from the inputs gathered so far.
# The input the check failed on must fail the check again alone with the fault, and pass on
# the same tree without it, the target built again: an input that fails either way shows a
# fault of the tree, not the planted one, and a patch that changes nothing is never found. A
# check failure whose input does not fail the check again alone (it depends on what the
# process read before) is not the fault found either: the input is noted and fuzzing goes on.
# The inputs and logs are kept in build/fuzz/planted/, the scratch tree in $TMPDIR (default
# /tmp). The working tree is never changed; the patches are read from it, so that a new one
# is tried before it is committed.
#
# Usage: fuzz/findPlantedFaults.sh [seconds per fault] [fault[@target] ...]   (default: 240 s, every fault)
# A fault is fuzz/planted/<target>-<what>.patch, applied with patch -p1 at the tree's root;
# the target its name starts with must find it, and so must every target a line
# "Targets: <target> ..." before the diff names (a fault of code that several targets reach).
# A patch with a line "Expect: not found" before the diff must not be found (a patch whose
# only failures lie outside the target's check, or do not repeat alone). <fault>@<target>
# tries that target alone.
# fuzz/planted/README.md says what each fault is and what the last run found.
# Seeds: the sound seeds of fuzz/corpus/<target>/, those whose name does not start with
# "refused_" (every file and answer of which the target's reader takes whole), so that a fault
# is found from sound input; KQ_PLANT_SEEDS: a folder of seeds to start from in place of them.
# Exit code: 0 when every fault was found by every target that must find it and no patch that
# must not be found was, 1 otherwise.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-240}
shift || true
faults=("$@")
if ((${#faults[@]} == 0)); then
  for patchFile in fuzz/planted/*.patch; do
    name=${patchFile##*/}
    faults+=("${name%.patch}")
  done
fi
patches=$PWD/fuzz/planted
# The value of a line "<key>: ..." before the patch's diff.
patchLine() {
  sed -n "/^--- /q; s/^$2: //p" "$patches/$1.patch"
}
# The targets that must find a fault: the one its name starts with and those its patch names.
targetsOf() {
  local fault=$1
  echo "${fault%%-*}" $(patchLine "$fault" Targets) | tr ' ' '\n' | awk 'NF && !seen[$0]++'
}
runs=()
for request in "${faults[@]}"; do
  fault=${request%@*}
  [[ -f fuzz/planted/$fault.patch ]] || { echo "planted: no fault named $fault"; exit 2; }
  if [[ $request == *@* ]]; then
    runs+=("$request")
    continue
  fi
  while read -r target; do runs+=("$fault@$target"); done < <(targetsOf "$fault")
done

seeds=${KQ_PLANT_SEEDS:+$(realpath "$KQ_PLANT_SEEDS")}
kept=$PWD/build/fuzz/planted
mkdir -p "$kept"
scratch=$(mktemp -d "${TMPDIR:-/tmp}/kqPlanted.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
tree=$scratch/tree
mkdir -p "$tree"
git archive --format=tar HEAD | tar -x -C "$tree"
# The add-on's npm packages are not part of the tree; the configuration needs them.
[[ -d node_modules ]] && ln -s "$PWD/node_modules" "$tree/node_modules"
cd "$tree"
export CCACHE_BASEDIR=$tree
# A planted fault may leave a parameter or a constant unused.
cmake --preset fuzz -DCMAKE_COMPILE_WARNING_AS_ERROR=OFF >/dev/null

# Builds the fault's target in the tree as it stands; says why not on failure.
build() {
  local target=$1 log=$2
  cmake --build --preset fuzz --target "fuzz_$target" -j 4 >"$log" 2>&1 && return
  tail -n 30 "$log"
  return 1
}

# How the failure a log reports came about: "check <frame>" when the target's own check
# failed (a deadly signal whose first frame outside libFuzzer, the sanitizers' runtime and
# the C library lies in a source of the target's folder fuzz/: its abort), else
# "elsewhere <frame>" (the frame of the crash, report, trap or time-out; paths in the tree
# are given from its root). The first report of the log counts.
failureOf() {
  awk '
    function runtimeFrame(line) {
      return line ~ / in (__sanitizer|__asan|__ubsan|__lsan|__interceptor|fuzzer::|__GI_|__libc_)/ ||
             line ~ / in (__pthread_kill_implementation|__pthread_kill_internal|pthread_kill|raise|gsignal|abort)[ (]/ ||
             line !~ / in / && line ~ /\/libc\.so/
    }
    !kind && /ERROR: libFuzzer: deadly signal/ { kind = "signal"; next }
    !kind && /ERROR: (libFuzzer|AddressSanitizer|LeakSanitizer|MemorySanitizer):/ { kind = "report"; next }
    !kind && /: runtime error: / { kind = "report"; frame = $1; sub(/:$/, "", frame); exit }
    # A frame as "function file:line:column", the function without its namespaces'"'"' braces
    # and parameters; a frame without symbols as "(module+offset)".
    kind && /^ *#[0-9]+ / && !runtimeFrame($0) {
      sub(/ \(BuildId: [0-9a-f]+\)$/, "")
      if ($3 != "in") { frame = $3; exit }
      location = $NF
      name = $0
      sub(/^ *#[0-9]+ 0x[0-9a-f]+ in /, "", name)
      sub(/ [^ ]*$/, "", name)
      gsub(/\(anonymous namespace\)::/, "", name)
      sub(/\(.*/, "", name)
      frame = name " " location
      exit
    }
    END { if (kind) print kind "\t" (frame == "" ? "(no frame)" : frame) }
  ' "$1" | {
    local kind frame file source
    IFS=$'\t' read -r kind frame || { echo "elsewhere (no report)"; return; }
    frame=${frame//$tree\//}
    # The frame's source file, as the symbolizer names it (the last word before :line:column),
    # and its name in the target's folder, where it lies there.
    file=$(sed -n 's/.* \([^ :]*\):[0-9]*\(:[0-9]*\)\{0,1\}$/\1/p' <<<"$frame")
    source=${file##*/fuzz/}
    [[ $file == fuzz/* ]] && source=${file#fuzz/}
    if [[ $kind == signal && $source != "$file" && $source != */* && -f fuzz/$source ]]; then
      echo "check $frame"
    else
      echo "elsewhere $frame"
    fi
  }
}

# Runs the target on one input; prints how it fails ("passes" when it does not).
runAlone() {
  local binary=$1 input=$2 log=$3
  if "$binary" "$input" >"$log" 2>&1; then
    echo passes
    return
  fi
  failureOf "$log"
}

missed=()
for run in "${runs[@]}"; do
  fault=${run%@*}
  target=${run##*@}
  # Named as before for the target the fault's name starts with.
  name=$fault
  [[ $target == "${fault%%-*}" ]] || name=$run
  mustFind=true
  [[ $(patchLine "$fault" Expect) == "not found"* ]] && mustFind=false
  binary=build/fuzz/fuzz/fuzz_$target
  if ! grep -q "kq_add_fuzzer($target " fuzz/CMakeLists.txt; then
    echo "planted: $name: no target named $target"
    missed+=("$name")
    continue
  fi
  if ! patch -s -p1 --dry-run <"$patches/$fault.patch" >/dev/null; then
    echo "planted: $name does not apply to the committed tree"
    missed+=("$name")
    continue
  fi
  patch -s -p1 <"$patches/$fault.patch"
  if ! build "$target" "$scratch/build.log"; then
    patch -s -R -p1 <"$patches/$fault.patch"
    echo "planted: $name does not build"
    missed+=("$name")
    continue
  fi

  corpus=$scratch/corpus-$name
  mkdir -p "$corpus"
  if [[ -n $seeds ]]; then
    cp "$seeds"/* "$corpus"/ 2>/dev/null || true
  else
    find "fuzz/corpus/$target" -maxdepth 1 -type f ! -name 'refused_*' -exec cp {} "$corpus"/ \;
  fi
  args=(-timeout=10 -rss_limit_mb=2048 -artifact_prefix="$scratch/$name-")
  [[ -f fuzz/dict/$target.dict ]] && args+=(-dict="fuzz/dict/$target.dict")
  if [[ -f fuzz/options/$target.args ]]; then
    mapfile -t extra <"fuzz/options/$target.args"
    args+=("${extra[@]}")
  fi
  log=$kept/$name.log
  : >"$log"
  rm -f "$kept/$name".{input,alone.log,elsewhere.input,unrepeated.input,unrepeated.log}
  start=$SECONDS
  inputs=0
  rounds=0
  found=""      # the input the target's check failed on, which fails it again alone
  bySeed=false
  elsewhere=""  # the frame of the first failure outside it
  unrepeated="" # how the first input the check failed on ran alone, when not failing it again
  # Rounds until the check fails on an input that fails it again alone, or the time is up;
  # every other failure ends one.
  while ((SECONDS - start < seconds)); do
    rounds=$((rounds + 1))
    roundLog=$scratch/round.log
    status=0
    "$binary" "${args[@]}" -max_total_time=$((seconds - (SECONDS - start))) "$corpus" >"$roundLog" 2>&1 || status=$?
    { echo "planted: round $rounds"; cat "$roundLog"; } >>"$log"
    executed=$(sed -n 's/^#\([0-9][0-9]*\).*/\1/p' "$roundLog" | tail -n 1)
    inputs=$((inputs + ${executed:-0}))
    ((status == 0)) && break
    input=$(sed -n 's/.*Test unit written to //p' "$roundLog" | tail -n 1)
    read -r failure frame < <(failureOf "$roundLog")
    if [[ $failure == check && -n $input ]]; then
      aloneFailure=$(runAlone "$binary" "$input" "$scratch/alone.log")
      if [[ $aloneFailure == check* ]]; then
        found=$input
        grep -q INITED "$roundLog" || bySeed=true
        break
      fi
      if [[ -z $unrepeated ]]; then
        unrepeated=$aloneFailure
        cp "$input" "$kept/$name.unrepeated.input"
        cp "$scratch/alone.log" "$kept/$name.unrepeated.log"
      fi
    elif [[ -z $elsewhere ]]; then
      elsewhere=$frame
      [[ -n $input ]] && cp "$input" "$kept/$name.elsewhere.input"
    fi
    # Without an input there is nothing to go on from; a seed that failed would fail every
    # round: it goes.
    [[ -n $input ]] || break
    for seed in "$corpus"/*; do cmp -s "$seed" "$input" && rm -f "$seed"; done
  done
  took=$((SECONDS - start))
  when="in ${took}s after $inputs inputs"
  $bySeed && when="in ${took}s by a seed"
  ((rounds > 1)) && when+=" ($rounds rounds)"
  if [[ -n $found ]]; then
    cp "$found" "$kept/$name.input"
    cp "$scratch/alone.log" "$kept/$name.alone.log"
  fi
  patch -s -R -p1 <"$patches/$fault.patch"

  # How the first check failure that did not repeat alone ran alone, for the messages.
  unrepeatedText=""
  if [[ -n $unrepeated ]]; then
    unrepeatedText="the check failed on an input that $( [[ $unrepeated == passes ]] && echo "passes" ||
      echo "fails outside the check (${unrepeated#* })") alone ($kept/$name.unrepeated.input)"
  fi
  outcome=found
  if [[ -z $found ]]; then
    outcome=missed
    message="NOT FOUND $when"
    [[ -n $unrepeated ]] && message+="; $unrepeatedText, and on none that fails it again"
    if [[ -n $elsewhere ]]; then
      message+="; $( [[ -n $unrepeated ]] && echo "its other failures were" || echo "its only failures were") outside the target's check, the first at $elsewhere"
      [[ -f $kept/$name.elsewhere.input ]] && message+=" ($kept/$name.elsewhere.input)"
    fi
    message+=" (log: $log)"
  elif ! build "$target" "$scratch/build.log"; then
    outcome=missed
    message="the tree without it does not build"
  elif [[ $(runAlone "$binary" "$found" "$kept/$name.sound.log") != passes ]]; then
    outcome=missed
    message="NOT FOUND: its input fails on the tree without it too ($kept/$name.sound.log)"
  else
    message="found $when: the check at ${aloneFailure#check } fails on its input alone, which passes without the fault ($kept/$name.input)"
    [[ -n $unrepeated ]] && message+="; before it, $unrepeatedText"
  fi

  if $mustFind; then
    echo "planted: $name $message"
    [[ $outcome == found ]] || missed+=("$name")
  elif [[ $outcome == found ]]; then
    echo "planted: $name must not be found, but was $message"
    missed+=("$name")
  else
    echo "planted: $name not found, as it must not be: $message"
  fi
done

if ((${#missed[@]})); then
  echo "planted: ${#missed[@]} of ${#runs[@]} runs (a fault in a target) went wrong: ${missed[*]}"
  exit 1
fi
echo "planted: every fault found in every target that must find it, none that must not be (${#runs[@]} runs)"
