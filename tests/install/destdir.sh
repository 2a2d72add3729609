#!/bin/sh
# Installs the build into a scratch DESTDIR with the prefix /usr and checks
# what lands there: the binary in usr/bin, which runs and answers a bare
# command line with its usage text and status 12, and the manual page in
# usr/share/man/man1, holding the page from the source tree.
set -u
cmake=$1
build=$2
man_source=$3
man_name=$4

tmp=$(mktemp -d) || exit 1
trap 'rm -rf "$tmp"' EXIT
fail() {
    echo "FAIL: $*"
    exit 1
}

root=$tmp/root
if ! DESTDIR=$root "$cmake" --install "$build" --prefix /usr >"$tmp/install.log" 2>&1; then
    cat "$tmp/install.log"
    fail "cmake --install with DESTDIR failed"
fi

binary=$root/usr/bin/keldrave
page=$root/usr/share/man/man1/$man_name
[ -f "$binary" ] && [ -x "$binary" ] || fail "no executable usr/bin/keldrave under DESTDIR"
[ -f "$page" ] || fail "no usr/share/man/man1/$man_name under DESTDIR"

# The prefix and DESTDIR both hold: nothing lands beside usr/.
stray=$(cd "$root" && find . ! -type d ! -path './usr/*')
[ -z "$stray" ] || fail "installed outside usr/: $stray"

case $man_name in
*.gz) gzip -dc "$page" >"$tmp/page" || fail "the installed manual page is not gzip data" ;;
*) cp "$page" "$tmp/page" ;;
esac
cmp -s "$tmp/page" "$man_source" || fail "the installed manual page differs from $man_source"

"$binary" >"$tmp/console" 2>&1
status=$?
[ "$status" -eq 12 ] || {
    cat "$tmp/console"
    fail "the installed binary ended with status $status without arguments, expected 12"
}
grep -qxF '         keldrave <input.fox> <output.prg> ' "$tmp/console" || {
    cat "$tmp/console"
    fail "the installed binary printed no usage line"
}
echo "installed under DESTDIR: usr/bin/keldrave, usr/share/man/man1/$man_name"
