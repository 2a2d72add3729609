#!/usr/bin/env bash
# Times a batch run over a tree of small compiled programs with and without
# --map, in turn, at one worker and at the default, and prints the medians
# and the median of the pairs' ratios (the map's cost). A benchmark, not a
# test: it fails only when something does not run or a map file is missing,
# never on a figure.
#
#   bench/run-map-benchmark.sh [BUILD_DIR]    (default: build-bench)
#   FILES=2000 RUNS=11 bench/run-map-benchmark.sh
#
# BUILD_DIR must be configured with -DKELDRAVE_BENCHMARKS=ON and built:
#   cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DKELDRAVE_BENCHMARKS=ON
#   cmake --build build-bench
set -euo pipefail

source "$(dirname "$0")/bench_setup.sh"
build=$(bench_build "${1:-}")
runs=${RUNS:-11}
files=${FILES:-2000}
keldrave="$build/keldrave"
generator="$build/bench/make_bench_tree"
require_tools run-map-benchmark "$keldrave" "$generator"

enter_scratch
export SOURCE_DATE_EPOCH=634053909

"$generator" APP "$files"
cat APP/*/*.FOX > /dev/null  # in the page cache before any timing

# The wall-clock seconds of one run into a fresh folder.
timed() {
  rm -rf OUT
  local line
  line=$( { TIMEFORMAT='%R'; time "$keldrave" "$@" -o OUT APP > /dev/null; } 2>&1 | tail -n 1) ||
    { echo "run-map-benchmark: keldrave $* failed" >&2; exit 1; }
  echo "$line"
}

# "MAP PLAIN" seconds, pair by pair, the map's run first.
pairs() {
  for ((i = 0; i < runs; i++)); do
    local with without
    with=$(timed --map "$@")
    [[ -s OUT/keldrave-map.json && -s OUT/keldrave-map.txt && -s OUT/keldrave-map.dot ]] ||
      { echo "run-map-benchmark: a map file is missing" >&2; exit 1; }
    without=$(timed "$@")
    echo "$with $without"
  done
}

timed --map > /dev/null  # a warm-up run, not counted
one=$(pairs -j 1)
default=$(pairs)

python3 - "$files" "$runs" "$(nproc)" "$one" "$default" <<'PY'
import statistics, sys
files, runs, cores = map(int, sys.argv[1:4])
print(f"input:               {files} files, {cores} cores, {runs} pairs of runs")
for label, text in (("batch -j 1", sys.argv[4]), ("batch (default jobs)", sys.argv[5])):
    pairs = [tuple(map(float, line.split())) for line in text.splitlines()]
    with_map = statistics.median(p[0] for p in pairs)
    without = statistics.median(p[1] for p in pairs)
    ratio = statistics.median(p[0] / p[1] for p in pairs)
    print(f"{label:<20} --map {with_map:6.3f} s, without {without:6.3f} s, ratio (median of pairs) {ratio:5.3f}")
PY
