#!/usr/bin/env bash
# The door rules of scripts/check-doors: the tree as it stands passes; each probe of each rule (a
# line of code that does the rule's act) is reported when written into a new file in each folder
# of the elevated run's code, and when appended to each file the rule allows acts in (outside the
# places it names there); a listed place without its reason, or without a place, is refused; a
# listed place where no act stands is reported.
# Usage: tests/checkdoors.sh SOURCE_ROOT
set -uo pipefail
root=$(cd "${1:?usage: tests/checkdoors.sh SOURCE_ROOT}" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0
fail() { echo "FAIL: $*"; failed=1; }
bash "$root/scripts/check-doors" "$root" >"$work/tree.out" 2>&1 ||
  { fail "the tree itself does not pass:"; cat "$work/tree.out"; }

# Runs one rule (its file in the copy's scripts/doors) over a tree; its report on stdout.
run_rule() { # RULE_FILE TREE
  bash -c 'source "$1"; source "$2"; door_check "$3"' _ "$work/scripts/doors/common.sh" "$1" "$2" 2>&1
}
# Appends each probe (PROBES, one a line) as a function of its own to each FILE below TREE (made
# when missing) and prints each probe's "file:line".
append_probes() { # TREE FILE...
  PROBES=$probes_text perl -e '
    my ($tree, @files) = @ARGV;
    my @probes = grep { length } split /\n/, $ENV{PROBES};
    for my $file (@files) {
      my $path = "$tree/$file";
      (my $dir = $path) =~ s{/[^/]*$}{};
      system("mkdir", "-p", $dir) unless -d $dir;
      my $lines = 0;
      if (open(my $in, "<", $path)) { $lines++ while <$in>; close $in }
      open(my $out, ">>", $path) or die "$path: $!\n";
      print $out "\n";
      my $line = $lines + 1;
      for my $i (1 .. @probes) {
        print $out "void DoorProbe$i()\n{\n    $probes[$i - 1]\n}\n";
        print "$file:", $line + 3, "\n";
        $line += 4;
      }
    }' "$@"
}
# Each expected "file:line" reported, and no other line.
expect_reported() { # WHAT OUTPUT EXPECTED...
  local what=$1 out=$2 hit line
  shift 2
  local -A wanted=() seen=()
  for hit in "$@"; do wanted[$hit]=1; done
  while IFS= read -r line; do
    [[ $line =~ ^([^\ :]+:[0-9]+):\  ]] || continue
    hit=${BASH_REMATCH[1]}
    seen[$hit]=1
    [ -n "${wanted[$hit]:-}" ] || fail "$what: reported, but no probe: $line"
  done <<<"$out"
  for hit in "$@"; do
    [ -n "${seen[$hit]:-}" ] ||
      fail "$what: not reported: $hit ($(sed -n "${hit##*:}p" "$tree/${hit%:*}" | sed 's/^ *//'))"
  done
}

# The folders whose code the elevated run runs: the program's subsystems and its entry, and the
# toolbar library, which it loads and calls in process.
product_dirs=(runtime forms foundation config installer network ui mail setup toolbar programs/installer)
mkdir -p "$work/scripts"
cp -a "$root/scripts/check-doors" "$root/scripts/doors" "$work/scripts/"
probes=0
for rule in "$work"/scripts/doors/*.sh; do
  [ "$(basename "$rule")" = common.sh ] && continue
  name=$(basename "$rule" .sh)
  mapfile -t probe_lines < <(bash -c 'source "$1"; printf "%s\n" "${door_probes[@]}"' _ "$rule")
  mapfile -t places < <(bash -c 'source "$1"; printf "%s\n" "${door_places[@]}"' _ "$rule")
  [ ${#probe_lines[@]} -gt 0 ] || { fail "$name: the rule has no probes"; continue; }
  probes=$((probes + ${#probe_lines[@]}))

  # Outside the door: a new file in each folder of the elevated run's code, in an otherwise empty
  # tree.
  tree="$work/outside-$name"
  probes_text=$(printf '%s\n' "${probe_lines[@]}")
  mapfile -t expected < <(append_probes "$tree" "${product_dirs[@]/%//doorprobe_$name.cpp}")
  out=$(DOOR_UNUSED=ignore run_rule "$rule" "$tree")
  expect_reported "$name, in a new file" "$out" "${expected[@]}"

  # A listed place where no act stands is named (here no listed file is there at all).
  read -r first_file first_place _ <<<"${places[0]%%#*}"
  out=$(run_rule "$rule" "$tree")
  grep -q "^$first_file: $first_place: listed as a place" <<<"$out" ||
    fail "$name: a listed place without its act is not reported: $first_file $first_place"

  # Appended to each allowed file: the file's own acts stay allowed (every listed place is there
  # once more, so none is reported unused), each probe after them is reported.
  tree="$work/allowed-$name"
  mapfile -t files < <(printf '%s\n' "${places[@]}" | awk '{print $1}' | sort -u)
  mkdir -p "$tree"
  (cd "$root" && cp --parents "${files[@]}" "$tree/")
  mapfile -t expected < <(append_probes "$tree" "${files[@]}")
  out=$(run_rule "$rule" "$tree")
  expect_reported "$name, appended to an allowed file" "$out" "${expected[@]}"

  # Every listed place keeps a reason and names where its act stands.
  for broken in 's/  # [^"]*"$/"/' 's/^(  "\S+)  [^#]*#/$1  #/'; do
    perl -pe 'BEGIN { $broken = shift } $in = 1 if /^door_places=\(/;
              if ($in && !$done && /^  "/) { eval $broken; $done = 1 }' "$broken" "$rule" >"$work/broken.sh"
    cmp -s "$rule" "$work/broken.sh" && { fail "$name: could not break the first place ($broken)"; continue; }
    out=$(run_rule "$work/broken.sh" "$work/scripts")
    status=$?
    [ $status = 2 ] && grep -qE "a place without its reason|an allowed file without the place" <<<"$out" ||
      fail "$name: a listed place broken by '$broken' is not refused (exit $status): $out"
  done
done
# The places the reader tells, each act on a line of its own with the place it must be named by.
mkdir -p "$work/shapes/src"
cat >"$work/shapes/src/shapes.cpp" <<'CPP'
#include "x.h" // {
#define OPEN_BRACE {
RT_PUBLISH(TFoo, TBar)
namespace outer {
namespace {
bool Act(int x);                                          // @ Act
auto kValue = Act(1);                                     // @ kValue
void Plain() { Act(2); }                                  // @ Plain
} // namespace
class TFoo : public TBar {
public:
    explicit TFoo(std::string text = {}) : a_{Act(3)}, b_(1) // @ TFoo::TFoo
    {
        Act(4);                                           // @ TFoo::TFoo
    }
    int Inline() const { return Act(5); }                 // @ TFoo::Inline
    struct TInner { void Deep() { Act(6); } };            // @ TFoo::TInner::Deep
};
void TFoo::Bar() const
{
    const char* text = "}{"; const char c = '}';
    auto later = [] { struct TLocal { void Run() { Act(7); } }; }; // @ TFoo::Bar
    Act(8);                                               // @ TFoo::Bar
    const char* raw = R"({)"; Act(9);                     // @ TFoo::Bar
}
RT_INTERFACE(IThing, IUnknown, "00000000-0000-0000-0000-000000000000")
{
    virtual HRESULT Act(int) = 0;                         // @ IThing::Act
};
} // namespace outer
extern "C" HRESULT STDAPICALLTYPE Export(HWND, HINSTANCE, LPSTR, int)
{
    return Act(10);                                       // @ Export
}
CPP
out=$(cd "$work/shapes" && bash -c 'source "$1"; door_what=acts; door_dirs=(src)
        door_pattern="\bAct\s*\("; door_places=(); door_check .' _ "$work/scripts/doors/common.sh")
while IFS= read -r expected; do
  line=${expected%%:*}
  place=${expected#*@ }
  grep -qxF "src/shapes.cpp:$line: acts outside its door, in $place (Act()" <<<"$out" ||
    fail "the reader names line $line's act otherwise than $place: $(grep "^src/shapes.cpp:$line:" <<<"$out")"
done < <(grep -n '// @ ' "$work/shapes/src/shapes.cpp")

[ $failed = 0 ] && echo "check-doors: the tree passes; $probes probes reported in new files and in each allowed file"
exit $failed
