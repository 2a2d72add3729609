#!/usr/bin/env bash
# Times one batch run over a tree of small compiled programs (1 to 20 KiB)
# at one worker and at the default, beside a shell loop that runs the
# classic command once per file, and checks that both write the same files.
# A benchmark, not a test: it fails only when something does not run or the
# outputs differ, never on a figure.
#
#   bench/run-batch-benchmark.sh [BUILD_DIR]    (default: build-bench)
#   FILES=2000 RUNS=3 bench/run-batch-benchmark.sh
#
# BUILD_DIR must be configured with -DKELDRAVE_BENCHMARKS=ON and built:
#   cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DKELDRAVE_BENCHMARKS=ON
#   cmake --build build-bench
# Each figure is the best wall-clock time of RUNS runs; "cores busy" is the
# user and system time of that run divided by its wall-clock time.
set -euo pipefail

source "$(dirname "$0")/bench_setup.sh"
build=$(bench_build "${1:-}")
runs=${RUNS:-3}
files=${FILES:-2000}
keldrave="$build/keldrave"
generator="$build/bench/make_bench_tree"
require_tools run-batch-benchmark "$keldrave" "$generator"

enter_scratch
export SOURCE_DATE_EPOCH=634053909  # the same header date in every output

"$generator" APP "$files"
input_bytes=$(du -sb APP | cut -f1)
cat APP/*/*.FOX > /dev/null  # in the page cache before any timing
mapfile -t inputs < <(find APP -name '*.FOX' | LC_ALL=C sort)

# The loop the batch mode replaces: one classic run per file, into the same
# output paths the batch run writes.
run_loop() {
  rm -rf OUT
  for folder in APP/*/; do mkdir -p "OUT/${folder#APP/}"; done
  for f in "${inputs[@]}"; do
    out="OUT/${f#APP/}"
    "$keldrave" "$f" "${out%.FOX}.PRG" > /dev/null || { echo "run-batch-benchmark: keldrave failed on $f" >&2; exit 1; }
  done
}
run_batch() {
  rm -rf OUT
  "$keldrave" "$@" -o OUT APP > batch.txt || { echo "run-batch-benchmark: the batch run failed" >&2; tail -n 3 batch.txt >&2; exit 1; }
}

# Best of `runs` runs: "wall user system" in seconds, of the run with the
# least wall-clock time.
best() {
  local best= line
  for ((i = 0; i < runs; i++)); do
    line=$( { TIMEFORMAT='%R %U %S'; time "$@" > /dev/null; } 2>&1 | tail -n 1)
    if [[ -z $best ]] || awk -v a="${line%% *}" -v b="${best%% *}" 'BEGIN { exit !(a < b) }'; then best=$line; fi
  done
  echo "$best"
}

loop_times=$(best run_loop)
mv OUT OUT-loop
one_times=$(best run_batch -j 1)
default_times=$(best run_batch)
diff -r OUT-loop OUT > /dev/null || { echo "run-batch-benchmark: the batch outputs differ from the loop's" >&2; exit 1; }
cores=$(nproc)

python3 - "$files" "$input_bytes" "$runs" "$cores" "$loop_times" "$one_times" "$default_times" <<'PY'
import sys
files, size, runs, cores = map(int, sys.argv[1:5])
loop, one, default = ([float(x) for x in t.split()] for t in sys.argv[5:8])
def row(label, t):
    wall, user, system = t
    print(f"{label:<22} {wall:7.3f} s  {files / wall:9.0f} files/s  cores busy {(user + system) / wall:5.2f}")
print(f"input:                 {files} files, {size / 2**20:.1f} MiB of compiled programs (1 to 20 KiB each), {cores} cores")
row("shell loop (classic)", loop)
row("batch -j 1", one)
row("batch (default jobs)", default)
print(f"ratio:                 batch -j 1 takes {one[0] / loop[0]:.3f} x the loop's time, "
      f"the default {default[0] / loop[0]:.3f} x (best of {runs})")
PY
