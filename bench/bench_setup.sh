# Sourced by the benchmark scripts: where the checkout and the benchmark
# build are, the check that the build holds the tools a script runs, and a
# scratch folder that is removed when the script ends.

bench_root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

# The benchmark build folder: the script's argument, else build-bench.
bench_build() { cd "${1:-$bench_root/build-bench}" && pwd; }

# require_tools SCRIPT TOOL...: ends the script when a tool is not built.
require_tools() {
  local script=$1
  shift
  for tool in "$@"; do
    [[ -x $tool ]] || { echo "$script: $tool is missing; build with -DKELDRAVE_BENCHMARKS=ON" >&2; exit 2; }
  done
}

# Makes a scratch folder, the working folder from then on, as $work.
enter_scratch() {
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
  cd "$work"
}
