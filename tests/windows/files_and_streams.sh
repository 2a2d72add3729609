#!/bin/sh
# keldrave.exe's files and streams against the Linux build's: the same
# bytes and exit status for the texts, the classic run, "-" with pipes,
# names beyond ASCII and deep folders; the same refusals of the input as
# its own output (by name, by another letter case, by a hard link) and of
# a compiled program as the output, each leaving the file as it was.
# Run: files_and_streams.sh UNDER_WINE NATIVE_KELDRAVE DEMO_FOX WORK
set -eu
under_wine=$1 native=$2 demo=$3 work=$4
[ -n "$native" ] && [ -x "$native" ] || { echo "no Linux build of keldrave given"; exit 77; }
SOURCE_DATE_EPOCH=0
export SOURCE_DATE_EPOCH

rm -rf "$work"
mkdir -p "$work/linux" "$work/windows"
fail=0
problem() {
  printf '%s\n' "$*"
  fail=1
}

# Runs the case's command line in a fresh folder on each side, with the
# files named in its setup, and compares the exit status, standard output,
# standard error and every file left in the folder.
# same NAME STDIN SETUP -- ARGUMENTS...
# (STDIN: "|FILE" pipes a file of the folder in, "<FILE" redirects it, "" is none)
case_no=0
same() {
  name=$1 stdin=$2 setup=$3
  shift 4
  case_no=$((case_no + 1))
  for side in linux windows; do
    dir=$work/$side/$case_no
    mkdir -p "$dir"
    (cd "$dir" && eval "$setup")
    if [ $side = linux ]; then program=$native; else program=$under_wine; fi
    status=0
    if [ "${stdin#|}" != "$stdin" ]; then
      (cd "$dir" && cat "${stdin#|}" | "$program" "$@" > ../$case_no.out 2> ../$case_no.err) || status=$?
    elif [ -n "$stdin" ]; then
      (cd "$dir" && "$program" "$@" < "${stdin#<}" > ../$case_no.out 2> ../$case_no.err) || status=$?
    else
      (cd "$dir" && "$program" "$@" < /dev/null > ../$case_no.out 2> ../$case_no.err) || status=$?
    fi
    echo "$status" > "$work/$side/$case_no.status"
    # A file's problem ends in the system's own words, which are its own
    # on each system.
    sed 's/^\(keldrave: .*: \).*/\1REASON/' "$work/$side/$case_no.err" > "$work/$side/$case_no.errors"
  done
  for part in status out errors; do
    cmp -s "$work/linux/$case_no.$part" "$work/windows/$case_no.$part" ||
      problem "$name: $part differs: $(diff "$work/linux/$case_no.$part" "$work/windows/$case_no.$part" | head -5)"
  done
  diff -r "$work/linux/$case_no" "$work/windows/$case_no" > /dev/null ||
    problem "$name: the files differ: $(diff -r "$work/linux/$case_no" "$work/windows/$case_no" | head -5)"
}

copy_demo="cp '$demo' demo.fox"
same "help" "" "" -- --help
same "version" "" "" -- --version
same "no operands" "" "" --
same "unknown option" "" "" -- -x demo.fox demo.prg
same "classic run" "" "$copy_demo" -- demo.fox demo.prg
same "over a longer old output" "" "$copy_demo; yes old | head -5000 > demo.prg" -- demo.fox demo.prg
same "missing input" "" "" -- missing.fox missing.prg
same "source to standard output" "" "$copy_demo" -- demo.fox -
same "both through pipes" "|demo.fox" "$copy_demo" -- - -
same "input through a pipe" "|demo.fox" "$copy_demo" -- - piped.prg
same "input from a file on standard input" "<demo.fox" "$copy_demo" -- - redirected.prg
same "a listing of standard input" "|demo.fox" "$copy_demo" -- --list -
same "the input as its output" "" "$copy_demo" -- demo.fox demo.fox
same "a hard link to the input as the output" "" "$copy_demo; ln demo.fox twin.fox" -- demo.fox twin.fox
same "a compiled program as the output" "" "$copy_demo; cp demo.fox other.fox" -- demo.fox other.fox
same "names beyond ASCII" "" "cp '$demo' 'größe_übersicht.fox'" -- größe_übersicht.fox отчёт_報告.prg
deep=$(printf 'folder-with-a-long-name-%s/' 1 2 3 4 5 6 7 8 9 10 11 12)
same "a path longer than 260 characters" "" "mkdir -p $deep && cp '$demo' ${deep}demo.fox" -- ${deep}demo.fox ${deep}demo.prg
same "list" "" "$copy_demo" -- --list demo.fox
same "salvage" "" "$copy_demo" -- --salvage demo.fox saved.prg

# What only Windows has: a file named in any letter case, and paths written
# with backslashes.
# windows_only NAME SETUP STATUS EXPECTED -- ARGUMENTS...
# (EXPECTED: a line the console must show, or a file the run must leave)
windows_only() {
  name=$1 setup=$2 want_status=$3 expected=$4
  shift 5
  case_no=$((case_no + 1))
  dir=$work/windows/$case_no
  mkdir -p "$dir"
  (cd "$dir" && eval "$setup")
  status=0
  (cd "$dir" && "$under_wine" "$@" < /dev/null > ../$case_no.out 2>&1) || status=$?
  [ "$status" = "$want_status" ] || problem "$name: status $status, want $want_status: $(cat "$work/windows/$case_no.out")"
  [ -f "$dir/$expected" ] || grep -q -F -- "$expected" "$work/windows/$case_no.out" ||
    problem "$name: neither a file nor a line $expected: $(cat "$work/windows/$case_no.out")"
  cmp -s "$demo" "$dir/demo.fox" || problem "$name: the input was changed"
  left=$(cd "$dir" && find . -name '.keldrave*')
  [ -z "$left" ] || problem "$name: left behind: $left"
}
windows_only "the input in capitals as the output" "$copy_demo" 12 "Input and output are the same file." -- demo.fox DEMO.FOX
windows_only "backslashes in a classic run" "mkdir sub && cp '$demo' demo.fox && cp demo.fox sub/demo.fox" 0 sub/demo.prg -- 'sub\demo.fox' 'sub\demo.prg'
windows_only "backslashes in batch mode" "mkdir sub && cp '$demo' demo.fox && cp demo.fox sub/demo.fox" 0 out/new/demo.prg -- -o 'out\new' 'sub\demo.fox'

if grep -l "$(printf '\r')" "$work"/windows/*.out > /dev/null 2>&1; then
  problem "a CR byte on standard output under Wine"
fi
[ $fail = 0 ] && echo "$case_no cases alike"
exit $fail
