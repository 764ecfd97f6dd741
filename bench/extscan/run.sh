#!/bin/bash
# Runs the extension-scan benchmark in a Wine prefix of its own (the stand-in application is
# registered there), removed afterwards. Usage: bench/extscan/run.sh [keys] [rounds]
# Needs a built tree (scripts/test); NEXORA_BUILD_DIR as for scripts/test.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$(realpath -m "${NEXORA_BUILD_DIR:-$root/build}")
export WINEPREFIX="$build/wineprefix-bench-extscan" WINEARCH=win64 WINEDEBUG=-all LANG=C LC_ALL=C
export WINEDLLOVERRIDES="mshtml=d;mscoree=d;winemenubuilder.exe=d"
rm -rf "$WINEPREFIX"
wineserver=$(command -v wineserver || echo /usr/lib/wine/wineserver64)
trap '"$wineserver" -k >/dev/null 2>&1 || true; rm -rf "$WINEPREFIX"' EXIT
/usr/lib/wine/wine64 wineboot -i >/dev/null 2>&1
winpath() { echo "Z:${1//\//\\}"; }
/usr/lib/wine/wine64 "$build/bench/extscan/bench_extscan.exe" "$(winpath "$root/samples/branding")" \
  "$(winpath "$build/standins/bin/NexoraApp.dll")" "${1:-5000}" "${2:-5}" | tr -d '\r'
