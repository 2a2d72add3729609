#!/usr/bin/env bash
# Times the whole keldrave process on a generated 64 MiB program beside cat
# of the same file (the I/O floor), single-threaded (-j 1) and with the
# default workers, and measures the peak resident memory of both on a 1 MiB
# and a 64 MiB program, and of --list and --salvage on the 64 MiB one. Times
# a program of 65,535 tiny blocks at -j 1 and with the default workers,
# where the blocks go to the workers in runs. A benchmark, not a test: it fails only when
# something does not run, never on a figure.
#
#   bench/run-benchmarks.sh [BUILD_DIR]     (default: build-bench)
#   RUNS=5 SIZE_MB=64 bench/run-benchmarks.sh
#   NO_GNU_TIME=1 bench/run-benchmarks.sh   (peak memory from bench/peak_rss)
#
# BUILD_DIR must be configured with -DKELDRAVE_BENCHMARKS=ON and built:
#   cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DKELDRAVE_BENCHMARKS=ON
#   cmake --build build-bench
# Each figure is the best of RUNS runs; MiB/s counts bytes of compiled input.
set -euo pipefail

source "$(dirname "$0")/bench_setup.sh"
build=$(bench_build "${1:-}")
runs=${RUNS:-5}
size_mb=${SIZE_MB:-64}
keldrave="$build/keldrave"
generator="$build/bench/make_bench_file"
tiny_generator="$build/bench/make_tiny_blocks"
require_tools run-benchmarks "$keldrave" "$generator" "$tiny_generator" "$build/bench/peak_rss"

enter_scratch

"$generator" small.fox 1
"$generator" large.fox "$size_mb"
"$tiny_generator" tiny.fox
large_bytes=$(stat -c %s large.fox)
cat large.fox small.fox tiny.fox > /dev/null  # all in the page cache before any timing

now_ns() { date +%s%N; }

# Best wall-clock time in nanoseconds of `runs` runs of the command.
best_ns() {
  local best= start end took
  for ((i = 0; i < runs; i++)); do
    start=$(now_ns)
    "$@"
    end=$(now_ns)
    took=$((end - start))
    if [[ -z $best ]] || ((took < best)); then best=$took; fi
  done
  echo "$best"
}

# run_keldrave FILE [OPTIONS...]
run_keldrave() {
  local file=$1
  shift
  "$keldrave" "$@" "$file" out.prg > /dev/null || { echo "run-benchmarks: keldrave failed on $file" >&2; exit 1; }
}
run_cat() { cat "$1" > copy.fox; }

# Peak resident set size of one run, in KiB: GNU time's figure, or where it
# is missing that of bench/peak_rss (getrusage of its child).
# peak_rss_kib FILE [OPTIONS...]
peak_rss_kib() {
  local file=$1
  shift
  if [[ -z ${NO_GNU_TIME:-} ]] && /usr/bin/time -f %M true > /dev/null 2>&1; then
    /usr/bin/time -f %M -o rss.txt "$keldrave" "$@" "$file" out.prg > /dev/null
    tail -n 1 rss.txt
  else
    "$build/bench/peak_rss" "$keldrave" "$@" "$file" out.prg 2>&1 > /dev/null | tail -n 1
  fi
}

# Peak resident set size, in KiB, of any command.
# peak_command_kib COMMAND...
peak_command_kib() {
  if [[ -z ${NO_GNU_TIME:-} ]] && /usr/bin/time -f %M true > /dev/null 2>&1; then
    /usr/bin/time -f %M -o rss.txt "$@" > /dev/null
    tail -n 1 rss.txt
  else
    "$build/bench/peak_rss" "$@" 2>&1 > /dev/null | tail -n 1
  fi
}

tiny_one_ns=$(best_ns run_keldrave tiny.fox -j 1)
tiny_default_ns=$(best_ns run_keldrave tiny.fox)
rss_list=$(peak_command_kib "$keldrave" --list large.fox)
rss_salvage=$(peak_command_kib "$keldrave" --salvage large.fox salvaged.prg)
one_ns=$(best_ns run_keldrave large.fox -j 1)
output_bytes=$(stat -c %s out.prg)
default_ns=$(best_ns run_keldrave large.fox)
code_page_ns=$(best_ns run_keldrave large.fox -C 850)
crlf_ns=$(best_ns run_keldrave large.fox --crlf)
cat_ns=$(best_ns run_cat large.fox)
rss_small_one=$(peak_rss_kib small.fox -j 1)
rss_large_one=$(peak_rss_kib large.fox -j 1)
rss_small=$(peak_rss_kib small.fox)
rss_large=$(peak_rss_kib large.fox)
cores=$(nproc)

python3 - "$large_bytes" "$output_bytes" "$one_ns" "$default_ns" "$cat_ns" "$rss_small_one" "$rss_large_one" \
  "$rss_small" "$rss_large" "$runs" "$size_mb" "$cores" "$tiny_one_ns" "$tiny_default_ns" "$rss_list" \
  "$rss_salvage" "$code_page_ns" "$crlf_ns" <<'EOF'
import sys
(size, output, one_ns, d_ns, c_ns, rs1, rl1, rs, rl, runs, size_mb, cores, t1_ns, td_ns, r_list,
 r_salvage, cp_ns, crlf_ns) = map(int, sys.argv[1:])
mib = size / 2**20
def rate(ns): return mib / (ns / 1e9)
print(f"input:      {size_mb} MiB compiled program ({size} bytes), {output} bytes of source written")
print(f"-j 1:       {one_ns / 1e6:8.1f} ms  {rate(one_ns):8.1f} MiB/s of input (best of {runs})")
print(f"default:    {d_ns / 1e6:8.1f} ms  {rate(d_ns):8.1f} MiB/s of input ({min(cores, 8)} workers on {cores} cores)")
print(f"-C 850:     {cp_ns / 1e6:8.1f} ms  {cp_ns / d_ns:.2f} x the default; --crlf: {crlf_ns / 1e6:.1f} ms "
      f"{crlf_ns / d_ns:.2f} x")
print(f"cat:        {c_ns / 1e6:8.1f} ms  {rate(c_ns):8.1f} MiB/s (the I/O floor, best of {runs})")
print(f"ratio:      -j 1 takes {one_ns / c_ns:.1f} x, the default {d_ns / c_ns:.1f} x the time of cat")
print(f"peak RSS:   -j 1: {rs1} KiB on 1 MiB, {rl1} KiB on {size_mb} MiB; default: {rs} KiB, {rl} KiB")
print(f"            --list: {r_list} KiB, --salvage: {r_salvage} KiB on {size_mb} MiB")
print(f"tiny:       65,535 tiny blocks: -j 1 {t1_ns / 1e6:.1f} ms, default {td_ns / 1e6:.1f} ms "
      f"({td_ns / t1_ns:.2f} x)")
EOF
