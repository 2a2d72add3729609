#!/bin/sh
# The shared corpus through keldrave.exe: each sample's transcript, exit
# status and source must be the expected bytes, so a CR LF anywhere, a
# lost byte of a name or a different message is a mismatch.
# Run: corpus.sh UNDER_WINE SHARED_DIR
set -eu
under_wine=$1 shared=$2
if [ ! -f "$shared/check-corpus" ] || [ ! -d "$shared/corpus" ]; then
  echo "no shared corpus in $shared"
  exit 77
fi
command -v python3 >/dev/null || { echo "python3 is missing"; exit 77; }
exec python3 "$shared/check-corpus" "$under_wine" "$shared/corpus"
