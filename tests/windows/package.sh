#!/bin/sh
# Packs the release zip in a scratch folder (the build tree gets no
# _CPack_Packages or zip), as `cmake --build BUILD --target package` does,
# and checks it: one folder named as the zip, holding keldrave.exe, the
# browser page (the bytes of PAGE), the manual page as HTML, the README and
# the licence; the .exe needs no DLL beyond those every Windows has, and runs.
# Run: package.sh CPACK CPACK_CONFIG OBJDUMP UNDER_WINE PAGE
set -eu
cpack=$1 config=$2 objdump=$3 under_wine=$4 page=$5
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail=0
problem() {
  printf '%s\n' "$*"
  fail=1
}

[ -f "$page" ] || { echo "no page at $page (build build-web first)"; exit 77; }
if ! "$cpack" --config "$config" -B "$work/out" > "$work/cpack.log" 2>&1; then
  cat "$work/cpack.log"
  echo "cpack failed"
  exit 1
fi
set -- "$work"/out/*.zip
[ $# -eq 1 ] && [ -f "$1" ] || { cat "$work/cpack.log"; echo "cpack made no single zip: $*"; exit 1; }
zip=$1

folder=$(basename "$zip" .zip)
case $folder in
  keldrave-*-windows-x64) ;;
  *) problem "the zip is named $folder.zip" ;;
esac
command -v unzip > /dev/null || { echo "unzip is missing"; exit 77; }
unzip -q "$zip" -d "$work"
expected=$(printf '%s\n' LICENSE README.md keldrave-manual.html keldrave.exe keldrave.html | LC_ALL=C sort)
found=$(cd "$work/$folder" && ls -A | LC_ALL=C sort)
[ "$found" = "$expected" ] || problem "the zip's folder holds: $(echo $found)"
grep -q "^<html" "$work/$folder/keldrave-manual.html" || problem "keldrave-manual.html is no HTML page"
grep -q "KELDRAVE" "$work/$folder/keldrave-manual.html" || problem "keldrave-manual.html is not the manual page"
cmp -s "$page" "$work/$folder/keldrave.html" || problem "keldrave.html is not the page $page"

# Every Windows has these; any other DLL would have to come with the .exe.
for dll in $("$objdump" -p "$work/$folder/keldrave.exe" | sed -n 's/^[[:space:]]*DLL Name: //p'); do
  case $(echo "$dll" | tr A-Z a-z) in
    kernel32.dll | msvcrt.dll | api-ms-win-*) ;;
    *) problem "keldrave.exe needs $dll" ;;
  esac
done

version=$(echo "$folder" | sed 's/^keldrave-\(.*\)-windows-x64$/\1/')
said=$(KELDRAVE_EXE="$work/$folder/keldrave.exe" "$under_wine" --version)
[ "$said" = "keldrave $version" ] || problem "keldrave.exe --version says: $said"
[ $fail = 0 ] && echo "$folder.zip holds $(echo $found)"
exit $fail
