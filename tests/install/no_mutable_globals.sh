#!/bin/sh
# Fails when the library keeps writable data of its own outside a run:
# objects in .data, .bss, their thread-local forms, or in writable sections
# holding relocated pointers (.data.rel, .data.rel.local), that belong to
# namespace keldrave or to the global or an anonymous namespace of its
# sources, and the guard variables of function-local statics. Read-only data,
# including the relocated tables, typeinfo and vtables in .data.rel.ro, is
# fine. What the toolchain adds of its own (names with a dot, which no C++
# name has, such as DW.ref.* for exception handling, and names starting with
# an underscore) and statics of the standard library's templates are not the
# library's and are passed over.
# Arguments: objdump, c++filt, the library (libkeldrave.a or libkeldrave.so).
# Exits 77 (skipped) where objdump or c++filt is missing.
set -u
objdump=$1
cxxfilt=$2
library=$3

for tool in "$objdump" "$cxxfilt"; do
    if ! [ -x "$tool" ] && ! command -v "$tool" >/dev/null 2>&1; then
        echo "SKIP: $tool is not installed, the library's symbols were not read"
        exit 77
    fi
done
[ -f "$library" ] || {
    echo "FAIL: no library at $library"
    exit 1
}

tmp=$(mktemp -d) || exit 1
trap 'rm -rf "$tmp"' EXIT

"$objdump" -t "$library" >"$tmp/table" 2>"$tmp/errors" || {
    cat "$tmp/errors"
    echo "FAIL: $objdump -t $library failed"
    exit 1
}

# A symbol line: address, seven flag columns, section, tab, size, name.
# Keeps "member|section|name" for the data objects in writable sections;
# the member is the archive's object file the symbol comes from.
awk '
    / file format / { member = $1; sub(/:$/, "", member); next }
    {
        if (!match($0, /^[0-9a-f]+ ....... [^ \t]+\t[0-9a-f]+ /)) next
        flags = substr($0, index($0, " ") + 1, 7)
        rest = substr($0, index($0, " ") + 9)
        section = rest; sub(/\t.*/, "", section)
        # Data objects are flagged O; thread-local ones carry no type flag.
        # Section and file symbols (d, f) are not objects.
        if (flags ~ /[df]/) next
        if (flags !~ /O/ && section !~ /^\.t(data|bss)(\.|$)/) next
        name = rest; sub(/^[^\t]*\t[0-9a-f]+ +/, "", name); sub(/^\.hidden /, "", name)
        if (section !~ /^\.(data|bss|tdata|tbss)(\.|$)/) next
        if (section ~ /^\.data\.rel\.ro(\.|$)/) next
        print member "|" section "|" name
    }
' "$tmp/table" >"$tmp/writable"

# An archive of the optimiser's own form alone lists none of the code's
# symbols; a check of it would pass without reading anything.
if ! grep -q '_ZN8keldrave' "$tmp/table"; then
    echo "FAIL: no symbol of namespace keldrave in $library: its objects cannot be read"
    exit 1
fi

found=0
while IFS='|' read -r member section name; do
    readable=$(printf '%s\n' "$name" | "$cxxfilt")
    case $readable in
    *keldrave::*) ;;  # the library's namespace, guard variables included
    std::* | __gnu_cxx::* | "guard variable for std::"* | "guard variable for __gnu_cxx::"*)
        continue ;;   # statics of the standard library's templates
    _* | *.*) continue ;;  # the toolchain's own: DW.ref.*, crt's completed.0, __dso_handle
    esac
    echo "writable data: $readable ($section, $member)"
    found=$((found + 1))
done <"$tmp/writable"

if [ "$found" -ne 0 ]; then
    echo "FAIL: $found object(s) of the library in writable data"
    exit 1
fi
echo "$(basename "$library"): no writable data of its own ($(wc -l <"$tmp/writable") toolchain object(s) passed over)"
