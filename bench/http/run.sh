#!/bin/bash
# Runs bench_http under Wine and, against the same loopback server in the same run, the same
# transfers with curl on the host (the floor). Usage: bench/http/run.sh [requests] [megabytes]
# Needs a built tree (scripts/test) and its Wine prefix; NEXORA_BUILD_DIR as for scripts/test.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${NEXORA_BUILD_DIR:-$root/build}
requests=${1:-1000}
megabytes=${2:-50}
export WINEPREFIX="$build/wineprefix" WINEARCH=win64 WINEDEBUG=-all LANG=C LC_ALL=C
export WINEDLLOVERRIDES="mshtml=d;mscoree=d;winemenubuilder.exe=d"
unset http_proxy https_proxy HTTP_PROXY HTTPS_PROXY all_proxy ALL_PROXY

fifo=$(mktemp -u)
mkfifo "$fifo"
exec 3<>"$fifo"
rm -f "$fifo"
out=$(mktemp)
trap 'echo >&3; rm -f "$out"' EXIT
/usr/lib/wine/wine64 "$build/bench/http/bench_http.exe" "$requests" "$megabytes" <&3 >"$out" 2>&1 &
bench=$!

until grep -q '^serving' "$out" 2>/dev/null; do
  kill -0 "$bench" 2>/dev/null || { cat "$out"; exit 1; }
  sleep 0.2
done
port=$(sed -n 's/^port \([0-9]*\).*/\1/p' "$out")
tr -d '\r' <"$out" | grep -v '^serving\|^port'

args=()
for _ in $(seq "$requests"); do args+=(-o /dev/null "http://127.0.0.1:$port/small"); done
start=$(date +%s.%N)
curl -s "${args[@]}"
end=$(date +%s.%N)
awk -v n="$requests" -v s="$start" -v e="$end" \
  'BEGIN { printf "curl   small GETs: %d in %.2f s = %.0f requests/s\n", n, e - s, n / (e - s) }'

start=$(date +%s.%N)
curl -s -o /dev/null "http://127.0.0.1:$port/large"
end=$(date +%s.%N)
awk -v m="$megabytes" -v s="$start" -v e="$end" \
  'BEGIN { printf "curl   download: %d MB in %.2f s = %.1f MB/s\n", m, e - s, m / (e - s) }'

echo >&3
wait "$bench"
