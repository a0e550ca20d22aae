#!/usr/bin/env bash
# Shows that the fuzz targets find the faults they exist to find: plants each fault of
# fuzz/planted/ in turn into a scratch copy of the tree (as it stands, committed or not),
# builds its target there, fuzzes it from a fresh copy of its seeds as scripts/fuzz.sh does,
# and takes the fault back out. A fault is found when the target fails within the time; the
# input it failed on must fail again when run alone (it is kept in build/fuzz/planted/).
# The working tree is never changed.
#
# Usage: fuzz/findPlantedFaults.sh [seconds per fault] [fault ...]   (default: 240 s, every fault)
# A fault is fuzz/planted/<target>-<what>.patch, applied with patch -p1 at the tree's root;
# fuzz/planted/README.md says what each is and what the last run found.
# KQ_PLANT_SEEDS: a folder of seeds to start from in place of fuzz/corpus/<target>/ (say, the
# seeds of answers taken alone, to see the fuzzer reach a check no seed fails).
# Exit code: 0 when every fault was found and its input fails alone, 1 otherwise.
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
kept=$PWD/build/fuzz/planted
mkdir -p "$kept"
scratch=$(mktemp -d /tmp/kqPlanted.XXXXXX)
trap 'rm -rf "$scratch"' EXIT
tree=$scratch/tree
mkdir -p "$tree"
git ls-files -z --cached --others --exclude-standard |
  tar -c --null --ignore-failed-read -T - 2>/dev/null | tar -x -C "$tree"
cd "$tree"
export CCACHE_BASEDIR=$tree
# A planted fault may leave a parameter or a constant unused.
cmake --preset fuzz -DCMAKE_COMPILE_WARNING_AS_ERROR=OFF >/dev/null

missed=()
for fault in "${faults[@]}"; do
  target=${fault%%-*}
  patch -s -p1 <"fuzz/planted/$fault.patch"
  if ! cmake --build --preset fuzz --target "fuzz_$target" -j 4 >"$scratch/build.log" 2>&1; then
    tail -n 30 "$scratch/build.log"
    patch -s -R -p1 <"fuzz/planted/$fault.patch"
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
  "build/fuzz/fuzz/fuzz_$target" "${args[@]}" "$corpus" >"$log" 2>&1 || status=$?
  took=$((SECONDS - start))

  input=$(sed -n 's/.*Test unit written to //p' "$log" | tail -n 1)
  if ((status == 0)) || [[ -z $input ]]; then
    echo "planted: $fault NOT FOUND in ${took}s (log: $log)"
    missed+=("$fault")
  else
    # Found among the seeds, or by fuzzing after libFuzzer had read them all.
    how="by a seed"
    grep -q 'INITED' "$log" && how="after $(grep -o '^#[0-9]*' "$log" | tail -n 1 | tr -d '#') inputs"
    cp "$input" "$kept/$fault.input"
    if "build/fuzz/fuzz/fuzz_$target" "$input" >"$kept/$fault.alone.log" 2>&1; then
      echo "planted: $fault found in ${took}s ($how), but its input passes when run alone ($kept/$fault.input)"
      missed+=("$fault")
    else
      echo "planted: $fault found in ${took}s ($how); its input fails alone ($kept/$fault.input)"
    fi
  fi
  patch -s -R -p1 <"fuzz/planted/$fault.patch"
done

if ((${#missed[@]})); then
  echo "planted: ${#missed[@]} of ${#faults[@]} faults missed: ${missed[*]}"
  exit 1
fi
echo "planted: all ${#faults[@]} faults found"
