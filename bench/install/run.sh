#!/bin/bash
# Installs and removes the sample application 11 times (or [rounds]) through the job lists, and
# runs the same setup package alone for the floor; then the same rounds through the whole program
# (NexoraInstaller.exe, silent install and uninstall), round for round next to the floor of the
# same work (bench_samework: the programs those runs must start, started in their order and the
# way they start them) and after them the package started alone; and those rounds once more
# through bench_processes, which prints what each run's time is for (its own part, each program it
# starts, what runs on after it). The program's figure is the median of the rounds' ratios to the
# floor, with their spread. Runs in a Wine prefix of its own (the sample branding's keys are
# written), removed afterwards. Usage: bench/install/run.sh [rounds]
# Needs a built tree (scripts/test) and an X display (DISPLAY, e.g. Xvfb) for the package
# runner's window; NEXORA_BUILD_DIR as for scripts/test.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$(realpath -m "${NEXORA_BUILD_DIR:-$root/build}")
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
  "$(winpath "$build/samples/QuillfenSearchSetup.exe")" "$(winpath "$scratch")" "${1:-11}" | tr -d '\r'

# The whole program: a silent install and uninstall per round, next to the floor of the same work
# (bench_samework: the programs those runs must start, in their order and started as they start
# them: the package, the two COM servers' registrations, the package's clean-up; the service's
# "/cleanup", the servers' unregistrations, the uninstaller and its clean-up), round for round so
# that the machine's drifting load weighs on both alike; then the package alone. Each is started
# as a process from here, so each floor carries a process start of its own as the program does.
"$wineserver" -p || true  # already running from the lists above
stage="$scratch/program"
mkdir -p "$stage"
cp "$build/programs/installer/NexoraInstaller.exe" "$build/samples/QuillfenSearchSetup.exe" \
  "$build/bench/install/bench_samework.exe" "$stage/"
cp -r "$root/samples/branding/Branding" "$stage/"
wine=/usr/lib/wine/wine64
program=$(winpath "$stage/NexoraInstaller.exe")
package=$(winpath "$stage/QuillfenSearchSetup.exe")
samework=$(winpath "$stage/bench_samework.exe")
# No blank in the folder: the package takes its /D= last and unquoted, and wine quotes an argument
# that holds a blank.
target='C:\Quillfen\Bench'
servers=(QuillfenSearchService.exe QuillfenSearch.exe)
rounds=${1:-11}
now() { date +%s%N; }
# Wine's desktop process of this prefix (its first start, wineboot's, holds it while the server
# stays), as Windows always has a desktop: a timed run that began without the desktop it ended
# with paid for the desktop's start, which neither kind should.
desktop() {
  local p
  for p in $(pgrep -f 'explorer.exe /desktop' || true); do
    grep -qz "^WINEPREFIX=$WINEPREFIX\$" "/proc/$p/environ" 2>/dev/null && echo -n "$p "
  done
  true
}
desktop_runs=0 desktop_changes=0
# A failed run's reason: the installer's log in the folder, else beside the program.
failed() {
  echo "$1 failed (exit code $2)"
  local log
  for log in "$WINEPREFIX/drive_c/Quillfen/Bench/NexoraInstaller.log" "$stage/NexoraInstaller.log"; do
    [ -f "$log" ] && { echo "-- $log:"; tail -n 20 "$log" | tr -d '\r'; }
  done
  exit 1
}
# Each run timed on its own too: an install right after a removal may wait for that removal's
# clean-up, which runs on after the removal's exit code.
declare -A installs removals total this
timed() { # kind, install|removal, command...
  local kind=$1 what=$2 step took held
  shift 2
  held=$(desktop)
  step=$(now)
  "$@" || failed "${kind:-floor} $what" $?
  took=$(( ($(now) - step) / 1000000 ))
  [ -z "$kind" ] && return 0
  desktop_runs=$(( desktop_runs + 1 ))
  [ -n "$held" ] && [ "$held" = "$(desktop)" ] || desktop_changes=$(( desktop_changes + 1 ))
  total[$kind]=$(( ${total[$kind]:-0} + took ))
  this[$kind]=$(( ${this[$kind]:-0} + took ))
  if [ "$what" = removal ]; then removals[$kind]=$(( ${removals[$kind]:-0} + took ))
  else installs[$kind]=$(( ${installs[$kind]:-0} + took )); fi
}
through_program() {
  timed program install "$wine" "$program" /INSTALL /SILENT /ELEVATEDPRIVILEGES \
    "/INSTALLERPATH=$package" /SPACEREQUIRED=2048 "/INSTALLFOLDER=$target"
  timed program removal "$wine" "$program" /UNINSTALL /SILENT /DELETEUSERPROFILE \
    "/UNINSTALLERPATH=$target\uninst.exe"
}
same_work() { # kind to time it as (none: untimed)
  timed "$1" install "$wine" "$samework" install "$package" "$target" "${servers[@]}"
  timed "$1" removal "$wine" "$samework" removal "$target\uninst.exe" "$target" "${servers[@]}"
}
# Every timed install starts right after a removal, whose clean-up may still run: a round of the
# floor's work goes first, untimed, and which kind goes first changes from round to round, so that
# each kind follows each kind's removals alike.
same_work ""
# One ratio a round (its install and removal through the program to the floor's, run back to
# back): the load drifts between rounds, so the median of the rounds' ratios is the figure, and
# their spread shows how far the load moved it.
ratios=()
for round in $(seq "$rounds"); do
  this=()
  if [ $(( round % 2 )) = 1 ]; then through_program; same_work samework
  else same_work samework; through_program; fi
  ratios+=("$(awk -v a="${this[program]}" -v b="${this[samework]}" 'BEGIN { printf "%.2f", a / b }')")
done
start=$(now)
for _ in $(seq "$rounds"); do
  "$wine" "$package" /INSTFILES "/D=$target"
  "$wine" "$package" /UNINSTFILES "/D=$target"
done
alone=$(( ($(now) - start) / 1000000 ))
split() { # kind
  echo "each install $(( installs[$1] / rounds )) ms, each removal $(( removals[$1] / rounds )) ms"
}
echo "program: $rounds silent installs and uninstalls through NexoraInstaller.exe: ${total[program]} ms"
echo "         $(split program)"
echo "floor:   the same work, the programs those runs start, started as they start them: ${total[samework]} ms"
echo "         $(split samework)"
echo "package: the package alone, /INSTFILES and /UNINSTFILES: $alone ms"
if [ "$desktop_changes" = 0 ]; then
  echo "desktop: Wine's desktop process the same before and after each of the $desktop_runs timed runs"
else
  echo "desktop: Wine's desktop process missing or another after $desktop_changes of the $desktop_runs timed runs"
fi
awk -v a="${total[program]}" -v b="${total[samework]}" -v c="$alone" 'BEGIN {
  printf "ratio:   %.2f to the floor of the same work (all rounds summed); %.2f to the package alone\n", a / b, a / c }'
# The median and the quartiles of the sorted ratios (halfway between two where the count is even).
printf '%s\n' "${ratios[@]}" | sort -n | awk -v rounds="$(printf '%s ' "${ratios[@]}")" '
  { r[NR] = $1 }
  function at(p,  i, f) { i = 1 + p * (NR - 1); f = int(i); return r[f] + (i - f) * (r[f + 1] - r[f]) }
  END {
    printf "rounds:  ratio of each round (install and removal) to the floor: %s\n", rounds
    printf "median:  %.2f to the floor of the same work (goal: at most 1.5), %s\n", at(0.5),
      at(0.5) <= 1.5 ? "inside the goal" : "over the goal"
    printf "spread:  %.2f-%.2f (min-max), %.2f-%.2f (interquartile), over %d rounds\n", r[1], r[NR],
      at(0.25), at(0.75), NR }'

# What that time is for: the same runs again, each in a job object that the bench waits on until
# every program the run started has ended (a removal's clean-up included), so that each program's
# share shows, and what runs on after the run.
"$wine" "$build/bench/install/bench_processes.exe" "$rounds" \
  "\"$program\" /INSTALL /SILENT /ELEVATEDPRIVILEGES \"/INSTALLERPATH=$package\" /SPACEREQUIRED=2048 \"/INSTALLFOLDER=$target\"" \
  "\"$program\" /UNINSTALL /SILENT /DELETEUSERPROFILE \"/UNINSTALLERPATH=$target\\uninst.exe\"" | tr -d '\r'
