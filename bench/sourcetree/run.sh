#!/bin/bash
# Runs the source-tree benchmark in a Wine prefix of its own (the stand-in application is
# registered there), removed afterwards. Usage: bench/sourcetree/run.sh [folders] [configured] [rounds]
# Needs a built tree (scripts/test); NEXORA_BUILD_DIR as for scripts/test.
set -euo pipefail
unset DISPLAY
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$(realpath -m "${NEXORA_BUILD_DIR:-$root/build}")
export WINEPREFIX="$build/wineprefix-bench-sourcetree" WINEARCH=win64 WINEDEBUG=-all LANG=C LC_ALL=C
export WINEDLLOVERRIDES="mshtml=d;mscoree=d;winemenubuilder.exe=d"
rm -rf "$WINEPREFIX"
wineserver=$(command -v wineserver || echo /usr/lib/wine/wineserver64)
# The tree views need a display: an Xvfb of its own on the first free display number.
. "$root/bench/xvfb.sh"
start_xvfb
trap '"$wineserver" -k >/dev/null 2>&1 || true; rm -rf "$WINEPREFIX"; [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true' EXIT
/usr/lib/wine/wine64 wineboot -i >/dev/null 2>&1
winpath() { echo "Z:${1//\//\\}"; }
/usr/lib/wine/wine64 "$build/bench/sourcetree/bench_sourcetree.exe" "$(winpath "$root/samples/branding")" \
  "$(winpath "$build/standins/bin/NexoraApp.dll")" "${1:-3000}" "${2:-500}" "${3:-5}" | tr -d '\r'
