#!/bin/bash
# Writes a repository version of the given size, checks every file's digest through the file
# repository under Wine, and times md5sum on the host over the same files (the floor).
# Usage: bench/repository/run.sh [megabytes]   (default 200)
# Needs a built tree (scripts/test) and its Wine prefix; NEXORA_BUILD_DIR as for scripts/test.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$(realpath -m "${NEXORA_BUILD_DIR:-$root/build}")
megabytes=${1:-200}
export WINEPREFIX="${WINEPREFIX:-$build/wineprefix}" WINEARCH=win64 WINEDEBUG=-all LANG=C LC_ALL=C
export WINEDLLOVERRIDES="mshtml=d;mscoree=d;winemenubuilder.exe=d"

data="$build/bench-repository"
rm -rf "$data"
trap 'rm -rf "$data"' EXIT
/usr/lib/wine/wine64 "$build/bench/repository/bench_repository.exe" "Z:${data//\//\\}" \
  "$megabytes" | tr -d '\r'

best=0
for _ in 1 2 3; do
  start=$(date +%s.%N)
  md5sum "$data"/1/*.bin >/dev/null
  end=$(date +%s.%N)
  best=$(awk -v m="$megabytes" -v s="$start" -v e="$end" -v b="$best" \
    'BEGIN { r = m / (e - s); print (r > b ? r : b) }')
done
awk -v m="$megabytes" -v b="$best" 'BEGIN { printf "md5sum on the host: %d MB, best of 3 = %.1f MB/s\n", m, b }'
