#!/bin/sh
# Installs the build into a scratch prefix and builds a program of its own
# against what was installed there, by both routes a user takes: CMake's
# find_package(keldrave) and pkg-config. Each program decompiles the bundled
# example, lists it and salvages it, and must write what the installed
# binary writes for each.
# Arguments: cmake, the build folder, the consumer's source folder, the
# example's compiled file, the C++ compiler, the project's version, and the
# compiler flags the library's own build needs in programs that link it
# (the sanitizers; may be empty).
# Exits 77 (skipped) after the CMake route where pkg-config is missing.
set -u
cmake=$1
build=$2
consumer=$3
example=$4
cxx=$5
version=$6
flags=${7-}

tmp=$(mktemp -d) || exit 1
trap 'rm -rf "$tmp"' EXIT
fail() {
    echo "FAIL: $*"
    exit 1
}
show() {
    cat "$1"
    shift
    fail "$*"
}

prefix=$tmp/prefix
"$cmake" --install "$build" --prefix "$prefix" >"$tmp/install.log" 2>&1 ||
    show "$tmp/install.log" "cmake --install --prefix $prefix failed"

# What the installed command writes for the example, dated at the epoch.
mkdir "$tmp/expected" && cp "$example" "$tmp/expected/demo.fox" || fail "cannot copy $example"
(cd "$tmp/expected" && SOURCE_DATE_EPOCH=0 "$prefix/bin/keldrave" demo.fox demo.prg >/dev/null 2>&1) ||
    fail "the installed binary did not decompile the example"
expected=$tmp/expected/demo.prg
# Its listing, and its salvage under the same names.
"$prefix/bin/keldrave" --list "$tmp/expected/demo.fox" >"$tmp/expected/demo.list" 2>/dev/null ||
    fail "the installed binary did not list the example"
mkdir "$tmp/expected/salvage" && cp "$example" "$tmp/expected/salvage/demo.fox" || fail "cannot copy $example"
(cd "$tmp/expected/salvage" && SOURCE_DATE_EPOCH=0 "$prefix/bin/keldrave" --salvage demo.fox demo.prg >/dev/null 2>&1) ||
    fail "the installed binary did not salvage the example"

# Runs one consumer build on the example and checks what it prints and writes.
check_run() {
    route=$1
    shift
    "$@" "$tmp/expected/demo.fox" "$tmp/$route.prg" >"$tmp/$route.out" 2>&1 ||
        show "$tmp/$route.out" "the $route consumer failed"
    grep -qx "status 0" "$tmp/$route.out" || show "$tmp/$route.out" "the $route consumer printed no status 0"
    grep -qx "version $version" "$tmp/$route.out" ||
        show "$tmp/$route.out" "the $route consumer's library is not version $version"
    grep -qx "list status 0" "$tmp/$route.out" || show "$tmp/$route.out" "the $route consumer's listing failed"
    grep -qx "salvage status 0" "$tmp/$route.out" || show "$tmp/$route.out" "the $route consumer's salvage failed"
    for made in "prg:$expected" "prg.list:$tmp/expected/demo.list" "prg.salvaged:$tmp/expected/salvage/demo.prg"; do
        suffix=${made%%:*}
        want=${made#*:}
        cmp -s "$tmp/$route.$suffix" "$want" || {
            diff "$want" "$tmp/$route.$suffix" | head -20
            fail "the $route consumer's $suffix differs from the installed binary's"
        }
    done
    echo "$route: built against $prefix, decompiled, listed and salvaged the example"
}

# find_package, searching the scratch prefix only.
"$cmake" -S "$consumer" -B "$tmp/cmake-build" -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_COMPILER="$cxx" \
    -DCMAKE_CXX_FLAGS="$flags" \
    -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_FIND_PACKAGE_NO_PACKAGE_REGISTRY=ON \
    -DCMAKE_FIND_PACKAGE_NO_SYSTEM_PACKAGE_REGISTRY=ON >"$tmp/configure.log" 2>&1 ||
    show "$tmp/configure.log" "configuring the consumer with find_package(keldrave) failed"
found=$(sed -n 's/^keldrave_DIR:PATH=//p' "$tmp/cmake-build/CMakeCache.txt")
case $found in
"$prefix"/*) ;;
*) fail "find_package(keldrave) found the package in '$found', not under $prefix" ;;
esac
"$cmake" --build "$tmp/cmake-build" >"$tmp/build.log" 2>&1 || show "$tmp/build.log" "building the CMake consumer failed"
check_run find_package "$tmp/cmake-build/consumer"

# pkg-config.
if ! command -v pkg-config >/dev/null 2>&1; then
    echo "SKIP: pkg-config is not installed, the pkg-config route was not tried"
    exit 77
fi
pc=$(find "$prefix" -name keldrave.pc)
[ -n "$pc" ] && [ -f "$pc" ] || fail "no keldrave.pc under $prefix"
PKG_CONFIG_PATH=$(dirname "$pc")
export PKG_CONFIG_PATH
[ "$(pkg-config --modversion keldrave)" = "$version" ] || fail "keldrave.pc does not give version $version"
pc_flags=$(pkg-config --cflags --libs keldrave) || fail "pkg-config --cflags --libs keldrave failed"
# shellcheck disable=SC2086 # the flags are words
"$cxx" -std=c++20 $flags -o "$tmp/pkg-config-consumer" "$consumer/main.cpp" $pc_flags >"$tmp/compile.log" 2>&1 ||
    show "$tmp/compile.log" "compiling with \`pkg-config --cflags --libs keldrave\` ($pc_flags) failed"
# A shared library is found where pkg-config's libdir says.
LD_LIBRARY_PATH=$(pkg-config --variable=libdir keldrave)${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}
export LD_LIBRARY_PATH
check_run pkg-config "$tmp/pkg-config-consumer"
