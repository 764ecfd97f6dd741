#!/usr/bin/env bash
# The package script's restart rule of scripts/check-includes: the sample script passes, and a
# put-off in any other place, in any of its forms, fails with the file and line. Runs on the host
# (the CTest entry check_includes_package_rule).
# Usage: tests/checkincludes_package.sh [source root]
set -euo pipefail
root=${1:-$(cd "$(dirname "$0")/.." && pwd)}
check="$root/scripts/check-includes"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$scratch/runtime" "$scratch/samples/package"
printf '#include "a.h"\n' > "$scratch/runtime/a.cpp"
script="$scratch/samples/package/package.nsi"
failures=0

# Runs the check on a tree whose package script is the text; expects "pass" or the line number
# it must name.
expect() {
  local name=$1 want=$2 text=$3 output status=0
  printf '%s\n' "$text" > "$script"
  output=$(bash "$check" "$scratch" 2>&1) || status=$?
  if [ "$want" = pass ]; then
    [ $status -eq 0 ] && return
  else
    [ $status -eq 1 ] && grep -q "^samples/package/package.nsi:$want: puts off to the restart" <<<"$output" && return
  fi
  echo "FAILED: $name (wanted $want, exit $status): $output"
  failures=$((failures + 1))
}

cp "$root/samples/package/quillfensearch.nsi" "$script"
if ! output=$(bash "$check" "$scratch" 2>&1); then
  echo "FAILED: the sample package's script: $output"
  failures=$((failures + 1))
fi

allowed='!define MOVEFILE_DELAY_UNTIL_REBOOT 4
; MoveFileEx puts off only below.
Function PutOffIfHeld
  System::Call '"'"'kernel32::MoveFileExW(w r0, p 0, i ${MOVEFILE_DELAY_UNTIL_REBOOT}) i .r1'"'"'
FunctionEnd'
expect "the allowed function and the define" pass "$allowed"
expect "in another function" 4 'Function DeletePackageFiles
  Delete "$INSTDIR\a"
  # a comment: MoveFileEx
  System::Call '"'"'kernel32::MoveFileExW(w "$INSTDIR\a", p 0, i ${MOVEFILE_DELAY_UNTIL_REBOOT}) i'"'"'
FunctionEnd'
expect "in a section, the flag's value written out" 2 'Section
  System::Call '"'"'kernel32::MoveFileExA(t "$0", p 0, i 4) i'"'"'
SectionEnd'
expect "after the allowed function ended" 7 "$allowed
Function Other
  Delete /REBOOTOK \"\$0\""
expect "the system's older list" 2 'Function un.Other
  WriteINIStr "$WINDIR\WININIT.INI" rename NUL "$0"
FunctionEnd'
expect "the registry value" 1 'WriteRegStr HKLM "SYSTEM\CurrentControlSet\Control\Session Manager" PendingFileRenameOperations ""'
expect "the flag defined inside a function" 2 'Function Other
  !define MOVEFILE_DELAY_UNTIL_REBOOT 4
FunctionEnd'

if [ $failures -ne 0 ]; then
  echo "$failures failed"
  exit 1
fi
echo "package restart rule: all cases passed"
