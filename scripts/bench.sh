#!/usr/bin/env bash
# Builds the benchmarks in the release build, runs every benchmark, one after another, and
# prints one table of their results (docs/benchmarks.md says how to read it).
# Usage: scripts/bench.sh [name ...]     (default: every benchmark)
#
# A benchmark is a program that kq_add_benchmark builds into build/release/benchmarks/ (run
# without arguments), or a script bench/**/<name>.bench.js (run by node) or
# bench/**/<name>.bench.py (run by /usr/bin/python3), given the build folder. Each prints
# its results as lines
#   BENCH <work>\t<ours>\t<reference>\t<ratio>\t<runs>
# and exits with 0; its whole output goes to build/release/bench-results/<name>.log. The table
# starts with the machine's processors and its load (the one-minute load average) at the
# start and at the end: the ratios hold under load, but spreads widen.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install.sh
cmake --preset release >/dev/null
cmake --build --preset release --target benchmarks

build=$PWD/build/release
results=$build/bench-results
mkdir -p "$results"

benchmarks=()
for program in "$build"/benchmarks/*; do
  [[ -f $program && -x $program ]] && benchmarks+=("$program")
done
while IFS= read -r -d '' script; do
  benchmarks+=("$script")
done < <(find bench \( -name '*.bench.js' -o -name '*.bench.py' \) -print0 | sort -z)

name_of() {
  local name=${1##*/}
  name=${name%.bench.js}
  echo "${name%.bench.py}"
}

if (($#)); then
  chosen=()
  for wanted in "$@"; do
    found=
    for path in "${benchmarks[@]}"; do
      [[ $(name_of "$path") == "$wanted" ]] && chosen+=("$path") && found=1
    done
    [[ $found ]] || { echo "bench: no benchmark named $wanted"; exit 2; }
  done
  benchmarks=("${chosen[@]}")
fi

run() {
  case $1 in
    *.bench.js) node "$1" "$build" ;;
    *.bench.py) /usr/bin/python3 "$1" "$build" ;;
    *) "$1" ;;
  esac
}

load() { cut -d' ' -f1 /proc/loadavg; }
startLoad=$(load)

table=$results/table.tsv
: >"$table"
failures=()
for path in "${benchmarks[@]}"; do
  name=$(name_of "$path")
  log=$results/$name.log
  echo "bench: $name"
  status=0
  run "$path" >"$log" 2>&1 || status=$?
  lines=$(sed -n 's/^BENCH[ \t]//p' "$log")
  if ((status != 0)); then
    failures+=("$name failed with exit code $status (log: $log)")
  elif [[ -z $lines ]]; then
    failures+=("$name printed no BENCH line (log: $log)")
  elif awk -F'\t' 'NF != 5 { bad = 1 } END { exit !bad }' <<<"$lines"; then
    failures+=("$name printed a BENCH line without its five fields (log: $log)")
  fi
  [[ -n $lines ]] && sed "s/^/$name\t/" <<<"$lines" >>"$table"
done

# The rows under the name of their benchmark, columns as wide as their widest cell.
echo
echo "machine: $(nproc) processors, load average $startLoad at the start, $(load) at the end"
awk -F'\t' '
  { rows[NR] = $0 }
  function widen(column, text) { if (length(text) > width[column]) width[column] = length(text) }
  BEGIN { split("work\tours\treference\tratio\truns", header, "\t"); for (c = 1; c <= 5; c++) widen(c, header[c]) }
  { widen(1, "  " $2); for (c = 3; c <= 6; c++) widen(c - 1, $c) }
  function line(work, ours, reference, ratio, runs) {
    printf "%-*s  %-*s  %-*s  %*s  %*s\n", width[1], work, width[2], ours, width[3], reference, width[4], ratio,
      width[5], runs
  }
  END {
    line(header[1], header[2], header[3], header[4], header[5])
    for (r = 1; r <= NR; r++) {
      split(rows[r], cell, "\t")
      if (cell[1] != group) { group = cell[1]; print group }
      line("  " cell[2], cell[3], cell[4], cell[5], cell[6])
    }
  }' "$table"

if ((${#failures[@]})); then
  echo
  printf 'bench: %s\n' "${failures[@]}"
  exit 1
fi
