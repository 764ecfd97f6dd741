#!/bin/bash
# Runs a drawing benchmark (renderer, xmlpicture) under Wine with an X display of its own, as
# real programs run: Xvfb on the first free display number, a Wine prefix of its own, both
# gone afterwards. Usage: bench/run-drawing.sh NAME [arguments of the benchmark]
# NEXORA_BENCH_DISPLAY=none runs without a display (to see what the display costs);
# NEXORA_BENCH_DISPLAY=desktop gives the display an X resource database, as a desktop session
# has (a bare Xvfb has none, and Wine then pays libX11 rereading its files on every font
# selection); NEXORA_BENCH_KEEP_PREFIX=1 keeps the prefix for the next run. Needs a built tree
# (scripts/test); NEXORA_BUILD_DIR as for scripts/test.
set -euo pipefail
unset DISPLAY
name=${1:?usage: bench/run-drawing.sh NAME [arguments]}
shift
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(realpath -m "${NEXORA_BUILD_DIR:-$root/build}")
program="$build/bench/$name/bench_$name.exe"
[ -f "$program" ] || { echo "no $program: build it first (scripts/test)" >&2; exit 1; }
export WINEPREFIX="$build/wineprefix-bench-drawing" WINEARCH=win64 WINEDEBUG=-all LANG=C LC_ALL=C
export WINEDLLOVERRIDES="mshtml=d;mscoree=d;winemenubuilder.exe=d"
wineserver=$(command -v wineserver || echo /usr/lib/wine/wineserver64)
xvfb_pid=
if [ "${NEXORA_BENCH_DISPLAY:-}" != none ]; then
  . "$root/bench/xvfb.sh"
  start_xvfb
  if [ "${NEXORA_BENCH_DISPLAY:-}" = desktop ]; then
    echo "nexora.bench: 1" >"$build/bench-xresources"
    export XENVIRONMENT="$build/bench-xresources"
  fi
fi
cleanup() {
  "$wineserver" -k >/dev/null 2>&1 || true
  [ "${NEXORA_BENCH_KEEP_PREFIX:-}" = 1 ] || rm -rf "$WINEPREFIX"
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
}
trap cleanup EXIT
[ -d "$WINEPREFIX" ] || /usr/lib/wine/wine64 wineboot -i >/dev/null 2>&1
echo "display: ${DISPLAY:-none}${XENVIRONMENT:+ with a resource database}"
/usr/lib/wine/wine64 "$program" "$@" | tr -d '\r'
