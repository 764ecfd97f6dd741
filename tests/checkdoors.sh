#!/usr/bin/env bash
# The door rules of scripts/check-doors: the tree as it stands passes, and each probe of each
# rule (a line of code that does the rule's act) is reported when written into a file outside
# the rule's door, one probe at a time.
# Usage: tests/checkdoors.sh SOURCE_ROOT
set -uo pipefail
root=$(cd "${1:?usage: tests/checkdoors.sh SOURCE_ROOT}" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0
bash "$root/scripts/check-doors" "$root" >"$work/tree.out" 2>&1 ||
  { echo "FAIL: the tree itself does not pass:"; cat "$work/tree.out"; failed=1; }
# The probes go into an otherwise empty tree: whether a line is reported depends only on the
# line and the file it stands in, and the tree as it stands was checked above.
mkdir -p "$work/tree/scripts"
cp -a "$root/scripts/check-doors" "$root/scripts/doors" "$work/tree/scripts/"
probes=0
for rule in "$root"/scripts/doors/*.sh; do
  [ "$(basename "$rule")" = common.sh ] && continue
  name=$(basename "$rule" .sh)
  mapfile -t lines < <(bash -c 'source "$1"; source "$2"; printf "%s\n" "${door_dirs[0]}"; printf "%s\n" "${door_probes[@]}"' \
                         _ "$root/scripts/doors/common.sh" "$rule")
  dir=${lines[0]}
  [ ${#lines[@]} -gt 1 ] || { echo "FAIL: $name: the rule has no probes"; failed=1; continue; }
  for probe in "${lines[@]:1}"; do
    probes=$((probes + 1))
    mkdir -p "$work/tree/$dir"
    file="$work/tree/$dir/doorprobe_$name.cpp"
    printf '// a probe of the rule\nvoid Probe() {\n  %s\n}\n' "$probe" >"$file"
    # Only the rule the probe belongs to reads the copy (the whole check runs once, above).
    if out=$(bash -c 'source "$1"; source "$2"; door_check "$3"' _ \
               "$work/tree/scripts/doors/common.sh" "$work/tree/scripts/doors/$name.sh" "$work/tree" 2>&1); then
      echo "FAIL: $name: not reported: $probe"; failed=1
    elif ! grep -q "doorprobe_$name.cpp:3:" <<<"$out"; then
      echo "FAIL: $name: reported, but not at the probe: $probe"; echo "$out"; failed=1
    fi
    rm -f "$file"
  done
done
[ $failed = 0 ] && echo "check-doors: the tree passes; $probes probes reported"
exit $failed
