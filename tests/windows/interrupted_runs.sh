#!/bin/sh
# Ctrl-C stops keldrave.exe mid-run without leaving a partial file: Wine
# turns SIGINT into the console's Ctrl-C event, which the command handles
# as Windows delivers it. A classic run over an existing output leaves the
# old bytes whole, a batch run leaves only complete sources, and neither
# leaves an unfinished new file behind; the exit status is not success.
# A process ended from outside (SIGKILL here, the task manager on
# Windows) leaves no new file behind either.
# Run: interrupted_runs.sh UNDER_WINE MAKE_BENCH_FILE_UNDER_WINE WORK
set -eu
under_wine=$1 make_bench_file=$2 work=$3
rm -rf "$work"
mkdir -p "$work/classic"
cd "$work"
fail=0
problem() {
  printf '%s\n' "$*"
  fail=1
}

# Waits up to 30 s for a file that is neither of the folder's first files,
# then sends the signal; echoes the run's exit status.
# interrupt_when_writing SIGNAL FOLDER COMMAND...
interrupt_when_writing() {
  signal=$1 folder=$2
  shift 2
  ls -A "$folder" > "$work/before.list"
  "$@" > "$work/run.out" 2>&1 &
  pid=$!
  tries=0
  while [ $tries -lt 600 ]; do
    ls -A "$folder" > "$work/now.list"
    if ! cmp -s "$work/before.list" "$work/now.list"; then break; fi
    kill -0 $pid 2>/dev/null || break
    sleep 0.05
    tries=$((tries + 1))
  done
  kill -s "$signal" $pid 2>/dev/null || true
  status=0
  wait $pid || status=$?
  echo $status
}

# A classic run over an existing output, stopped while it writes the new
# source: the old output is whole, nothing else is left.
"$make_bench_file" classic/big.fox 64
yes "an old source line" | head -1000 > classic/big.prg
cp classic/big.prg old.prg
for signal in INT KILL; do
  status=$(cd classic && interrupt_when_writing $signal . "$under_wine" -j 1 big.fox big.prg)
  [ "$status" != 0 ] || problem "classic run, SIG$signal: exit status 0 (or the run ended before the signal)"
  cmp -s old.prg classic/big.prg || problem "classic run, SIG$signal: the old output was changed"
  left=$(ls -A classic | grep -v -x -e big.fox -e big.prg || true)
  [ -z "$left" ] || problem "classic run, SIG$signal: left behind: $left"
done

# A batch run over many files, interrupted after its first sources: every
# source written is complete (each of these programs decodes whole, so its
# source ends with its end-of-file comment), no unfinished new file is left.
mkdir -p tree/app out
for i in $(seq 1 40); do "$make_bench_file" "tree/app/p$i.fox" 2 "$i" > /dev/null; done
status=$(interrupt_when_writing INT out "$under_wine" -j 1 -o out tree/app)
[ "$status" != 0 ] || problem "batch run: exit status 0 after Ctrl-C (or the run ended before it)"
written=0
for f in $(cd out && find . -type f); do
  case $(basename "$f") in
    p*.prg)
      end="*   EOF out/$(basename "$f")"
      [ "$(tail -c ${#end} "out/$f")" = "$end" ] || problem "batch run: $f is not complete"
      written=$((written + 1))
      ;;
    *) problem "batch run: left behind: $f" ;;
  esac
done
[ "$written" -lt 40 ] || problem "batch run: all 40 sources written: the run was not interrupted"
[ $fail = 0 ] && echo "interrupted classic and batch runs left whole files only ($written of 40 batch sources)"
exit $fail
