#!/bin/bash
# Installs and removes the sample application 5 times through the job lists, and runs the same
# setup package alone for the floor; then the same rounds through the whole program
# (NexoraInstaller.exe, silent install and uninstall) next to the package started alone, and
# those rounds once more through bench_processes, which prints what each run's time is for (its
# own part, each program it starts, what runs on after it). Runs in a Wine prefix of its own (the
# sample branding's keys are written), removed afterwards. Usage: bench/install/run.sh [rounds]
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
  "$(winpath "$build/samples/QuillfenSearchSetup.exe")" "$(winpath "$scratch")" "${1:-5}" | tr -d '\r'

# The whole program: a silent install and uninstall per round, next to the package alone (both
# started as processes, so the floor carries the same process start).
"$wineserver" -p || true  # already running from the lists above
stage="$scratch/program"
mkdir -p "$stage"
cp "$build/programs/installer/NexoraInstaller.exe" "$build/samples/QuillfenSearchSetup.exe" "$stage/"
cp -r "$root/samples/branding/Branding" "$stage/"
wine=/usr/lib/wine/wine64
program=$(winpath "$stage/NexoraInstaller.exe")
package=$(winpath "$stage/QuillfenSearchSetup.exe")
# No blank in the folder: the package takes its /D= last and unquoted, and wine quotes an argument
# that holds a blank.
target='C:\Quillfen\Bench'
rounds=${1:-5}
now() { date +%s%N; }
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
# clean-up, which runs on after the removal's exit code; the first install waits for nothing.
first=0 later=0 removals=0
start=$(now)
for round in $(seq "$rounds"); do
  step=$(now)
  "$wine" "$program" /INSTALL /SILENT /ELEVATEDPRIVILEGES "/INSTALLERPATH=$package" \
    /SPACEREQUIRED=2048 "/INSTALLFOLDER=$target" || failed "program install" $?
  took=$(( ($(now) - step) / 1000000 ))
  if [ "$round" = 1 ]; then first=$took; else later=$(( later + took )); fi
  step=$(now)
  "$wine" "$program" /UNINSTALL /SILENT /DELETEUSERPROFILE "/UNINSTALLERPATH=$target\uninst.exe" \
    || failed "program uninstall" $?
  removals=$(( removals + ($(now) - step) / 1000000 ))
done
whole=$(( ($(now) - start) / 1000000 ))
start=$(now)
for _ in $(seq "$rounds"); do
  "$wine" "$package" /INSTFILES "/D=$target"
  "$wine" "$package" /UNINSTFILES "/D=$target"
done
floor=$(( ($(now) - start) / 1000000 ))
echo "program: $rounds silent installs and uninstalls through NexoraInstaller.exe: $whole ms"
echo "         the first install $first ms; each later one (after a removal) $(( later / (rounds > 1 ? rounds - 1 : 1) )) ms; each removal $(( removals / rounds )) ms"
echo "floor:   the package alone, /INSTFILES and /UNINSTFILES: $floor ms"
awk -v a="$whole" -v b="$floor" 'BEGIN { printf "ratio:   %.2f (goal: at most 1.5)\n", a / b }'

# What that time is for: the same runs again, each in a job object that the bench waits on until
# every program the run started has ended (a removal's clean-up included), so that each program's
# share shows, and what runs on after the run.
"$wine" "$build/bench/install/bench_processes.exe" "$rounds" \
  "\"$program\" /INSTALL /SILENT /ELEVATEDPRIVILEGES \"/INSTALLERPATH=$package\" /SPACEREQUIRED=2048 \"/INSTALLFOLDER=$target\"" \
  "\"$program\" /UNINSTALL /SILENT /DELETEUSERPROFILE \"/UNINSTALLERPATH=$target\\uninst.exe\"" | tr -d '\r'
