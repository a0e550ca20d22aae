#!/usr/bin/env bash
# Shows that the fuzz targets find the faults they exist to find: plants each fault of
# fuzz/planted/ in turn into a scratch copy of the committed tree (HEAD as git archive gives
# it, nothing of the working tree), builds there each target that must find it, fuzzes each
# from a fresh copy of its committed seeds as scripts/fuzz.sh does, and takes the fault back
# out. A fault counts as
# found only when the input the target failed on fails again alone with the fault, and passes
# on the same tree without it, the target built again: an input that fails either way shows a
# fault of the tree, not the planted one, and a patch that changes nothing is never found.
# The inputs and logs are kept in build/fuzz/planted/. The working tree is never changed; the
# patches are read from it, so that a new one is tried before it is committed.
#
# Usage: fuzz/findPlantedFaults.sh [seconds per fault] [fault[@target] ...]   (default: 240 s, every fault)
# A fault is fuzz/planted/<target>-<what>.patch, applied with patch -p1 at the tree's root;
# the target its name starts with must find it, and so must every target a line
# "Targets: <target> ..." before the diff names (a fault of code that several targets reach).
# <fault>@<target> tries that target alone. fuzz/planted/README.md says what each fault is
# and what the last run found.
# KQ_PLANT_SEEDS: a folder of seeds to start from in place of fuzz/corpus/<target>/ (say, the
# seeds of answers taken alone, to see the fuzzer reach a check no seed fails).
# Exit code: 0 when every fault was found by every target that must find it, 1 otherwise.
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
# The targets that must find a fault: the one its name starts with and those its patch names.
targetsOf() {
  local fault=$1 named
  named=$(sed -n '/^--- /q; s/^Targets: //p' "fuzz/planted/$fault.patch")
  echo "${fault%%-*}" $named | tr ' ' '\n' | awk 'NF && !seen[$0]++'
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
for run in "${runs[@]}"; do
  fault=${run%@*}
  target=${run##*@}
  # Named as before for the target the fault's name starts with.
  name=$fault
  [[ $target == "${fault%%-*}" ]] || name=$run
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
  cp "${seeds:-fuzz/corpus/$target}"/* "$corpus"/ 2>/dev/null || true
  args=(-max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -artifact_prefix="$scratch/$name-")
  [[ -f fuzz/dict/$target.dict ]] && args+=(-dict="fuzz/dict/$target.dict")
  if [[ -f fuzz/options/$target.args ]]; then
    mapfile -t extra <"fuzz/options/$target.args"
    args+=("${extra[@]}")
  fi
  log=$kept/$name.log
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
    cp "$input" "$kept/$name.input"
    "$binary" "$input" >"$kept/$name.alone.log" 2>&1 || failsAlone=true
  fi
  patch -s -R -p1 <"$patches/$fault.patch"

  if ((status == 0)) || [[ -z $input ]]; then
    echo "planted: $name NOT FOUND in ${took}s (log: $log)"
    missed+=("$name")
  elif ! $failsAlone; then
    echo "planted: $name NOT FOUND: its input passes when run alone ($kept/$name.input)"
    missed+=("$name")
  elif ! build "$target" "$scratch/build.log"; then
    echo "planted: $name: the tree without it does not build"
    missed+=("$name")
  elif ! "$binary" "$input" >"$kept/$name.sound.log" 2>&1; then
    echo "planted: $name NOT FOUND: its input fails on the tree without it too ($kept/$name.sound.log)"
    missed+=("$name")
  else
    echo "planted: $name found in ${took}s ($how); its input fails alone and passes without the fault ($kept/$name.input)"
  fi
done

if ((${#missed[@]})); then
  echo "planted: ${#missed[@]} of ${#runs[@]} runs (a fault in a target) missed: ${missed[*]}"
  exit 1
fi
echo "planted: every fault found in every target that must find it (${#runs[@]} of ${#runs[@]})"
