#!/usr/bin/env bash
# Builds the fuzz target if needed and fuzzes for the given number of seconds
# with one process.
# Usage: fuzz/run-fuzzer.sh SECONDS [libFuzzer options] [more input folders]
# The growing corpus stays in build-fuzz/fuzz/corpus between runs; crash, leak
# and timeout reproducers land in build-fuzz/fuzz/artifacts/. Minimise one
# with -minimize_crash=1 and check it in under fuzz/regressions/.
set -euo pipefail
if [[ $# -lt 1 || ! $1 =~ ^[0-9]+$ ]]; then
  echo "usage: $0 SECONDS [libFuzzer options] [more input folders]" >&2
  exit 2
fi
seconds=$1
shift
cd "$(dirname "$0")/.."
build=build-fuzz

if [[ ! -f $build/CMakeCache.txt ]]; then
  CC=${CC:-clang} CXX=${CXX:-clang++} cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DKELDRAVE_FUZZ=ON -DKELDRAVE_TESTS=OFF
else
  cmake -S . -B "$build" -DKELDRAVE_FUZZ=ON >/dev/null
fi
cmake --build "$build" --target fuzz_decompile fuzz_seeds -j"$(nproc 2>/dev/null || echo 2)"

corpus=$build/fuzz/corpus
artifacts=$build/fuzz/artifacts
mkdir -p "$corpus" "$artifacts"

# New inputs go to the first folder; the seeds, the reproducers and any folder
# given on the command line are only read.
exec "$build/fuzz/fuzz_decompile" \
  -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=16384 \
  -dict=fuzz/keldrave.dict -artifact_prefix="$artifacts/" -print_final_stats=1 \
  "$corpus" "$build/fuzz/seeds" fuzz/regressions "$@"
