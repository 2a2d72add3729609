#!/bin/sh
# Makes the build folder's Wine prefix and starts its server, kept for a
# while so that each run of the command under Wine starts quickly.
# Run: wine_prefix.sh WINESERVER WINEBOOT PREFIX
set -eu
wineserver=$1 wineboot=$2 prefix=$3
WINEPREFIX=$prefix WINEDEBUG=-all WINEDLLOVERRIDES='mscoree,mshtml='
export WINEPREFIX WINEDEBUG WINEDLLOVERRIDES
mkdir -p "$prefix"
"$wineserver" -p120
"$wineboot" -i >/dev/null 2>&1
