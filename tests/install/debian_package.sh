#!/bin/sh
# Builds the Debian package in a scratch folder (the build tree gets no
# _CPack_Packages or .deb) and checks that it holds the binary, the manual
# page, the licence as its copyright file, the library with its header,
# CMake package and pkg-config file, and carries its control fields. Arguments: cpack, the build's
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
for path in ./usr/bin/keldrave "./usr/share/man/man1/$man_name" ./usr/share/doc/keldrave/copyright; do
    grep -q " $path\$" "$tmp/contents" || {
        cat "$tmp/contents"
        fail "$path is not in the package"
    }
done

# The library, static or shared, with the files that build against it.
for pattern in '\./usr/include/keldrave/keldrave\.h' '\./usr/lib/\(.*/\)\?libkeldrave\.\(a\|so\.[0-9][0-9.]*\)' \
    '\./usr/lib/\(.*/\)\?cmake/keldrave/keldrave-config\.cmake' \
    '\./usr/lib/\(.*/\)\?cmake/keldrave/keldrave-config-version\.cmake' \
    '\./usr/lib/\(.*/\)\?cmake/keldrave/keldrave-targets\.cmake' \
    '\./usr/lib/\(.*/\)\?pkgconfig/keldrave\.pc'; do
    grep -q " $pattern\$" "$tmp/contents" || {
        cat "$tmp/contents"
        fail "nothing in the package matches $pattern"
    }
done
# The package's files are stripped; the library must keep the symbols that
# programs link against.
if command -v nm >/dev/null 2>&1; then
    dpkg-deb --extract "$deb" "$tmp/root" || fail "dpkg-deb --extract failed on $deb"
    library=$(find "$tmp/root/usr/lib" -name 'libkeldrave.a' -o -name 'libkeldrave.so.*' -type f | head -n 1)
    case $library in
    *.a) nm -C "$library" >"$tmp/symbols" 2>/dev/null ;;
    *) nm -C -D "$library" >"$tmp/symbols" 2>/dev/null ;;
    esac
    grep -q ' T keldrave::decompile(' "$tmp/symbols" || fail "the packaged $(basename "$library") does not define keldrave::decompile"
fi

# The copyright file names the holders and carries the licence's terms.
dpkg-deb --fsys-tarfile "$deb" | tar -xOf - ./usr/share/doc/keldrave/copyright >"$tmp/copyright" ||
    fail "the copyright file cannot be read from $deb"
for line in "Copyright: the Keldrave authors" "License: Expat" " Permission is hereby granted, free of charge, to any person obtaining a copy"; do
    grep -qxF "$line" "$tmp/copyright" || {
        cat "$tmp/copyright"
        fail "the copyright file lacks: $line"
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
