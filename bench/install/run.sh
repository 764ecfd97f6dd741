#!/bin/bash
# Installs and removes the sample application 5 times through the job lists, and runs the same
# setup package alone for the floor. Runs in a Wine prefix of its own (the sample branding's keys
# are written), removed afterwards. Usage: bench/install/run.sh [rounds]
# Needs a built tree (scripts/test) and an X display (DISPLAY, e.g. Xvfb) for the package
# runner's window; NEXORA_BUILD_DIR as for scripts/test.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${NEXORA_BUILD_DIR:-$root/build}
export WINEPREFIX="$build/wineprefix-bench-install" WINEARCH=win64 WINEDEBUG=-all LANG=C LC_ALL=C
export WINEDLLOVERRIDES="mshtml=d;mscoree=d;winemenubuilder.exe=d"
scratch="$build/bench-install"
rm -rf "$scratch" "$WINEPREFIX"
mkdir -p "$scratch"
wineserver=$(command -v wineserver || echo /usr/lib/wine/wineserver64)
trap '"$wineserver" -k >/dev/null 2>&1 || true; rm -rf "$scratch" "$WINEPREFIX"' EXIT
/usr/lib/wine/wine64 wineboot -i >/dev/null 2>&1
winpath() { echo "Z:${1//\//\\}"; }
/usr/lib/wine/wine64 "$build/bench/install/bench_install.exe" "$(winpath "$root/samples/branding")" \
  "$(winpath "$build/samples/QuillfenSearchSetup.exe")" "$(winpath "$scratch")" "${1:-5}" | tr -d '\r'
