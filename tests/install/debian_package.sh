#!/bin/sh
# Builds the Debian package in a scratch folder (the build tree gets no
# _CPack_Packages or .deb) and checks that it holds the binary and the manual
# page and carries its control fields. Arguments: cpack, the build's
# CPackConfig.cmake, the manual page's file name, ON or OFF for dpkg-shlibdeps.
# Exits 77 (skipped) where cpack or dpkg-deb is missing.
set -u
cpack=$1
config=$2
man_name=$3
shlibdeps=$4

if ! [ -x "$cpack" ] && ! command -v "$cpack" >/dev/null 2>&1; then
    echo "SKIP: cpack is not installed, no Debian package was built"
    exit 77
fi
if ! command -v dpkg-deb >/dev/null 2>&1; then
    echo "SKIP: dpkg-deb is not installed, no Debian package was built"
    exit 77
fi

tmp=$(mktemp -d) || exit 1
trap 'rm -rf "$tmp"' EXIT
fail() {
    echo "FAIL: $*"
    exit 1
}

if ! "$cpack" -G DEB --config "$config" -B "$tmp/out" >"$tmp/cpack.log" 2>&1; then
    cat "$tmp/cpack.log"
    fail "cpack -G DEB failed"
fi
set -- "$tmp"/out/*.deb
[ $# -eq 1 ] && [ -f "$1" ] || {
    cat "$tmp/cpack.log"
    fail "cpack made no single .deb: $*"
}
deb=$1

dpkg-deb --contents "$deb" >"$tmp/contents" || fail "dpkg-deb --contents failed on $deb"
for path in ./usr/bin/keldrave "./usr/share/man/man1/$man_name"; do
    grep -q " $path\$" "$tmp/contents" || {
        cat "$tmp/contents"
        fail "$path is not in the package"
    }
done

dpkg-deb --field "$deb" >"$tmp/control" || fail "dpkg-deb --field failed on $deb"
for field in "Package: keldrave" "Section: utils" "Maintainer: " "Description: " "Architecture: "; do
    grep -q "^$field" "$tmp/control" || {
        cat "$tmp/control"
        fail "control field missing: $field"
    }
done
# Where the build found dpkg-shlibdeps the dependencies are filled in from
# the linked libraries, and the C library is always among them.
if [ "$shlibdeps" = ON ]; then
    grep -q '^Depends:.*libc6' "$tmp/control" || {
        cat "$tmp/control"
        fail "no Depends on libc6 although the package was set up with dpkg-shlibdeps"
    }
fi
echo "built $(basename "$deb")"
cat "$tmp/contents"
