#!/bin/sh
# Batch mode under Wine over the shared corpus gives the tree, transcripts
# and console lines that the Linux build gives: the same sources, `.PRG`
# for capital extensions, folders below the PATH, a folder with letters
# beyond ASCII, the same failures. A console closed after the first line
# changes nothing in the tree. Names that would be one name on Windows get
# ~2 on both sides.
# Run: batch.sh UNDER_WINE NATIVE_KELDRAVE CORPUS WORK
set -eu
under_wine=$1 native=$2 corpus=$3 work=$4
[ -n "$native" ] && [ -x "$native" ] || { echo "no Linux build of keldrave given"; exit 77; }
[ -d "$corpus" ] || { echo "no corpus in $corpus"; exit 77; }

rm -rf "$work"
mkdir -p "$work/app"
cd "$work"
# The corpus's programs in a tree: one folder per kind, a quarter of the
# valid ones in capitals, the edge cases in a folder named in Greek.
for kind in "$corpus"/*/; do
  kind=$(basename "$kind")
  folder=app/$kind
  [ "$kind" = edge ] && folder="app/$kind/δοκιμή"
  mkdir -p "$folder"
  n=0
  for fox in "$corpus/$kind"/*.fox; do
    name=$(basename "$fox" .fox)
    n=$((n + 1))
    if [ "$kind" = valid ] && [ $((n % 4)) = 0 ]; then
      cp "$fox" "$folder/$(echo "$name" | tr a-z A-Z).FOX"
    else
      cp "$fox" "$folder/$name.fox"
    fi
  done
done

# Names that Windows holds for one: letters beyond ASCII in two cases, and
# a file beside a folder of its output's name.
mkdir -p app/names/A.PRG
some=$(ls "$corpus"/valid/*.fox | head -1)
cp "$some" "app/names/É.FOX"
cp "$some" "app/names/é.fox"
cp "$some" app/names/A.FOX
cp "$some" app/names/A.PRG/B.FOX

# Each side runs in a folder of its own with the same names, since the
# paths are part of what it writes.
status_linux=0 status_windows=0
mkdir linux windows closed
cp -R app linux/app
cp -R app closed/app
mv app windows/app
(cd linux && SOURCE_DATE_EPOCH=0 "$native" --transcript -o src app > ../linux.txt) || status_linux=$?
(cd windows && SOURCE_DATE_EPOCH=0 "$under_wine" --transcript -o src app > ../windows.txt) || status_windows=$?
(cd closed && SOURCE_DATE_EPOCH=0 "$under_wine" --transcript -o src app | head -1 > /dev/null)

fail=0
if [ "$status_linux" != "$status_windows" ]; then
  echo "exit status $status_windows under Wine, $status_linux on Linux"
  fail=1
fi
# The summary's last words are the time the run took.
for side in linux windows; do sed 's/, in [0-9.]* s$//' $side.txt > $side.lines; done
if ! cmp -s linux.lines windows.lines; then
  echo "console lines differ:"
  diff linux.lines windows.lines | head -20
  fail=1
fi
if ! diff -r linux/src windows/src > tree.diff; then
  echo "the trees differ:"
  head -20 tree.diff
  fail=1
fi
if ! diff -r linux/src closed/src > closed.diff; then
  echo "with the console closed, the trees differ:"
  head -20 closed.diff
  fail=1
fi
for line in "warning  app/names/é.fox  Same output name as app/names/É.FOX: written as src/names/é~2.prg" \
            "warning  app/names/A.FOX  Same output name as app/names/A.PRG: written as src/names/A~2.PRG"; do
  grep -qxF "$line" windows.lines || { echo "no line: $line"; fail=1; }
done
files=$(find windows/src -type f | wc -l)
if [ "$files" -lt 1000 ]; then
  echo "only $files files written"
  fail=1
fi
[ $fail = 0 ] && echo "$files files alike"
exit $fail
