#!/bin/sh
# Makes the build folder's Wine prefix and starts its server, kept while
# the tests run so that each run of the command under Wine starts quickly;
# with "stop", ends that server again.
# Run: wine_prefix.sh WINESERVER WINEBOOT PREFIX [stop]
set -eu
wineserver=$1 wineboot=$2 prefix=$3
WINEPREFIX=$prefix WINEDEBUG=-all WINEDLLOVERRIDES='mscoree,mshtml='
export WINEPREFIX WINEDEBUG WINEDLLOVERRIDES
if [ "${4:-}" = stop ]; then
  "$wineserver" -k < /dev/null > /dev/null 2>&1 || true
  exit 0
fi
mkdir -p "$prefix"
# The server and the prefix's own processes outlive this script: they must
# not hold its output open, or the test would wait for them to end. A
# server that is running already (a test run stopped early) is used.
"$wineserver" -p600 < /dev/null > /dev/null 2>&1 || true
"$wineboot" -i < /dev/null > /dev/null 2>&1
