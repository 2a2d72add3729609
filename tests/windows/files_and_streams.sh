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
  echo "$*"
  fail=1
}

# Runs the case's command line in a fresh folder on each side, with the
# files named in its setup, and compares the exit status, standard output,
# standard error and every file left in the folder.
# case NAME STDIN SETUP -- ARGUMENTS...   (STDIN: a file of the folder, or "")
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
    if [ -n "$stdin" ]; then
      (cd "$dir" && cat "$stdin" | "$program" "$@" > ../$case_no.out 2> ../$case_no.err) || status=$?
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
same "both through pipes" "demo.fox" "$copy_demo" -- - -
same "input through a pipe" "demo.fox" "$copy_demo" -- - piped.prg
same "the input as its output" "" "$copy_demo" -- demo.fox demo.fox
same "a hard link to the input as the output" "" "$copy_demo; ln demo.fox twin.fox" -- demo.fox twin.fox
same "a compiled program as the output" "" "$copy_demo; cp demo.fox other.fox" -- demo.fox other.fox
same "names beyond ASCII" "" "cp '$demo' 'größe_übersicht.fox'" -- größe_übersicht.fox отчёт_報告.prg
deep=$(printf 'folder-with-a-long-name-%s/' 1 2 3 4 5 6 7 8 9 10 11 12)
same "a path longer than 260 characters" "" "mkdir -p $deep && cp '$demo' ${deep}demo.fox" -- ${deep}demo.fox ${deep}demo.prg
same "list" "" "$copy_demo" -- --list demo.fox
same "salvage" "" "$copy_demo" -- --salvage demo.fox saved.prg

# Windows names a file in any letter case: the input under another case is
# still the input, and is refused as the output.
dir=$work/windows/case
mkdir -p "$dir"
cp "$demo" "$dir/demo.fox"
status=0
(cd "$dir" && "$under_wine" demo.fox DEMO.FOX > ../case.out 2>&1) || status=$?
[ "$status" = 12 ] || problem "the input in capitals as the output: status $status"
grep -q "Input and output are the same file." "$work/windows/case.out" ||
  problem "the input in capitals as the output: not refused: $(cat "$work/windows/case.out")"
cmp -s "$demo" "$dir/demo.fox" || problem "the input in capitals as the output: the input was changed"

if grep -l "$(printf '\r')" "$work"/windows/*.out > /dev/null 2>&1; then
  problem "a CR byte on standard output under Wine"
fi
[ $fail = 0 ] && echo "$case_no cases alike"
exit $fail
