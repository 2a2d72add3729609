#!/bin/sh
# Formats the manual page with every warning turned on and fails on any
# warning: a page that formats cleanly here reads cleanly under man.
# Exits 77 (skipped) where neither groff nor mandoc is installed.
set -u
page=$1

if command -v groff >/dev/null 2>&1; then
    tool="groff -man -Tutf8 -ww"
    warnings=$(groff -man -Tutf8 -ww -z "$page" 2>&1 >/dev/null)
    status=$?
elif command -v mandoc >/dev/null 2>&1; then
    tool="mandoc -Tlint"
    warnings=$(mandoc -Tlint -W warning "$page" 2>&1)
    status=$?
else
    echo "SKIP: neither groff nor mandoc is installed, the manual page was not checked"
    exit 77
fi

if [ "$status" -ne 0 ] || [ -n "$warnings" ]; then
    echo "FAIL: $tool reports on $page (status $status):"
    printf '%s\n' "$warnings"
    exit 1
fi
echo "$tool: $page formats without warnings"
