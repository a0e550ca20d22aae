#!/usr/bin/env bash
# Shows that the fuzz targets find the faults they exist to find: plants each fault of
# fuzz/planted/ in turn into a scratch copy of the committed tree (HEAD as git archive gives
# it, nothing of the working tree), builds its target there, fuzzes it from a fresh copy of
# the committed seeds as scripts/fuzz.sh does, and takes the fault back out. A fault counts as
# found only when the input the target failed on fails again alone with the fault, and passes
# on the same tree without it, the target built again: an input that fails either way shows a
# fault of the tree, not the planted one, and a patch that changes nothing is never found.
# The inputs and logs are kept in build/fuzz/planted/. The working tree is never changed; the
# patches are read from it, so that a new one is tried before it is committed.
#
# Usage: fuzz/findPlantedFaults.sh [seconds per fault] [fault ...]   (default: 240 s, every fault)
# A fault is fuzz/planted/<target>-<what>.patch, applied with patch -p1 at the tree's root;
# fuzz/planted/README.md says what each is and what the last run found.
# KQ_PLANT_SEEDS: a folder of seeds to start from in place of fuzz/corpus/<target>/ (say, the
# seeds of answers taken alone, to see the fuzzer reach a check no seed fails).
# Exit code: 0 when every fault was found, 1 otherwise.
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
for fault in "${faults[@]}"; do
  [[ -f fuzz/planted/$fault.patch ]] || { echo "planted: no fault named $fault"; exit 2; }
done

seeds=${KQ_PLANT_SEEDS:+$(realpath "$KQ_PLANT_SEEDS")}
patches=$PWD/fuzz/planted
kept=$PWD/build/fuzz/planted
mkdir -p "$kept"
scratch=$(mktemp -d /tmp/kqPlanted.XXXXXX)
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

missed=()
for fault in "${faults[@]}"; do
  target=${fault%%-*}
  binary=build/fuzz/fuzz/fuzz_$target
  if ! patch -s -p1 --dry-run <"$patches/$fault.patch" >/dev/null; then
    echo "planted: $fault does not apply to the committed tree"
    missed+=("$fault")
    continue
  fi
  patch -s -p1 <"$patches/$fault.patch"
  if ! build "$target" "$scratch/build.log"; then
    patch -s -R -p1 <"$patches/$fault.patch"
    echo "planted: $fault does not build"
    missed+=("$fault")
    continue
  fi

  corpus=$scratch/corpus-$fault
  mkdir -p "$corpus"
  cp "${seeds:-fuzz/corpus/$target}"/* "$corpus"/ 2>/dev/null || true
  args=(-max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -artifact_prefix="$scratch/$fault-")
  [[ -f fuzz/dict/$target.dict ]] && args+=(-dict="fuzz/dict/$target.dict")
  if [[ -f fuzz/options/$target.args ]]; then
    mapfile -t extra <"fuzz/options/$target.args"
    args+=("${extra[@]}")
  fi
  log=$kept/$fault.log
  start=$SECONDS
  status=0
  "$binary" "${args[@]}" "$corpus" >"$log" 2>&1 || status=$?
  took=$((SECONDS - start))

  input=$(sed -n 's/.*Test unit written to //p' "$log" | tail -n 1)
  failsAlone=false
  if ((status != 0)) && [[ -n $input ]]; then
    # Found among the seeds, or by fuzzing after libFuzzer had read them all.
    how="by a seed"
    grep -q 'INITED' "$log" && how="after $(grep -o '^#[0-9]*' "$log" | tail -n 1 | tr -d '#') inputs"
    cp "$input" "$kept/$fault.input"
    "$binary" "$input" >"$kept/$fault.alone.log" 2>&1 || failsAlone=true
  fi
  patch -s -R -p1 <"$patches/$fault.patch"

  if ((status == 0)) || [[ -z $input ]]; then
    echo "planted: $fault NOT FOUND in ${took}s (log: $log)"
    missed+=("$fault")
  elif ! $failsAlone; then
    echo "planted: $fault NOT FOUND: its input passes when run alone ($kept/$fault.input)"
    missed+=("$fault")
  elif ! build "$target" "$scratch/build.log"; then
    echo "planted: $fault: the tree without it does not build"
    missed+=("$fault")
  elif ! "$binary" "$input" >"$kept/$fault.sound.log" 2>&1; then
    echo "planted: $fault NOT FOUND: its input fails on the tree without it too ($kept/$fault.sound.log)"
    missed+=("$fault")
  else
    echo "planted: $fault found in ${took}s ($how); its input fails alone and passes without the fault ($kept/$fault.input)"
  fi
done

if ((${#missed[@]})); then
  echo "planted: ${#missed[@]} of ${#faults[@]} faults missed: ${missed[*]}"
  exit 1
fi
echo "planted: all ${#faults[@]} faults found"
