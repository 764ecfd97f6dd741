#!/bin/bash
# Runs bench_http under Wine (the client, synchronous and asynchronous, next to its floor: the
# same transfers made plainly with WinINet; and the system's URL moniker with no code of ours) and,
# against the same loopback server in the same run, the same transfers with curl on the host as a
# second line. Usage: bench/http/run.sh [requests] [megabytes] [rounds]
# Needs a built tree (scripts/test) and its Wine prefix; NEXORA_BUILD_DIR as for scripts/test.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$(realpath -m "${NEXORA_BUILD_DIR:-$root/build}")
requests=${1:-1000}
megabytes=${2:-50}
rounds=${3:-3}
export WINEPREFIX="$build/wineprefix" WINEARCH=win64 WINEDEBUG=-all LANG=C LC_ALL=C
export WINEDLLOVERRIDES="mshtml=d;mscoree=d;winemenubuilder.exe=d"
unset http_proxy https_proxy HTTP_PROXY HTTPS_PROXY all_proxy ALL_PROXY

fifo=$(mktemp -u)
mkfifo "$fifo"
exec 3<>"$fifo"
rm -f "$fifo"
out=$(mktemp)
trap 'echo >&3; rm -f "$out"' EXIT
# The bench ends with 3 when a transfer did not return within a minute (the system's URL moniker
# under Wine now and then waits for ever inside URLOpenBlockingStream): it is run again, at most
# twice, and says so.
for attempt in 1 2 3; do
  /usr/lib/wine/wine64 "$build/bench/http/bench_http.exe" "$requests" "$megabytes" "$rounds" \
    <&3 >"$out" 2>&1 &
  bench=$!
  until grep -q '^serving' "$out" 2>/dev/null; do
    if ! kill -0 "$bench" 2>/dev/null; then
      status=0
      wait "$bench" || status=$?
      if [ "$status" = 3 ] && [ "$attempt" -lt 3 ]; then
        echo "run $attempt stopped: $(tr -d '\r' <"$out" | tail -n 1); running the bench again"
        continue 2
      fi
      cat "$out"
      exit 1
    fi
    sleep 0.2
  done
  break
done
port=$(sed -n 's/^port \([0-9]*\).*/\1/p' "$out")
tr -d '\r' <"$out" | grep -v '^serving\|^port'
# figure WAY WHAT: the rate bench_http printed
figure() { tr -d '\r' <"$out" | sed -n "s/^$1 *$2.* = *\([0-9.]*\) .*/\1/p"; }

args=()
for _ in $(seq "$requests"); do args+=(-o /dev/null "http://127.0.0.1:$port/small"); done
start=$(date +%s.%N)
curl -s "${args[@]}"
end=$(date +%s.%N)
curl_small=$(awk -v n="$requests" -v s="$start" -v e="$end" 'BEGIN { print n / (e - s) }')
awk -v n="$requests" -v s="$start" -v e="$end" \
  'BEGIN { printf "curl           small GETs: %d in %6.2f s = %4.0f requests/s\n", n, e - s, n / (e - s) }'

curl_large=
if [ "$megabytes" -gt 0 ]; then
  start=$(date +%s.%N)
  curl -s -o /dev/null "http://127.0.0.1:$port/large"
  end=$(date +%s.%N)
  curl_large=$(awk -v m="$megabytes" -v s="$start" -v e="$end" 'BEGIN { print m / (e - s) }')
  awk -v m="$megabytes" -v s="$start" -v e="$end" \
    'BEGIN { printf "curl           download: %d MB in %5.2f s = %6.1f MB/s\n", m, e - s, m / (e - s) }'
fi
for way in client async; do
  awk -v w="$way" -v cs="$(figure "$way" 'small GETs')" -v cl="$(figure "$way" download)" \
    -v fs="$curl_small" -v fl="$curl_large" \
    'BEGIN { printf "%s / curl: small GETs %.2fx", w, cs / fs
             if (fl != "") printf ", download %.2fx", cl / fl
             printf "\n" }'
done

echo >&3
wait "$bench"
