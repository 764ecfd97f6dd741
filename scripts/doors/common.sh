# Shared by the door rules of scripts/check-doors (sourced, not run).
# A rule sets:
#   door_what     what the act is ("starts a program", ...), for the report line;
#   door_dirs     the folders read (product folders below the root);
#   door_pattern  a Perl regular expression matched against each line of code, comments
#                 blanked; string texts are kept, so a name bound by string counts;
#   door_places   the files where the act is allowed, each "path  # reason"; the door itself
#                 is one of them;
#   door_probes   lines of C++ that each must be reported when written into a file outside
#                 door_places (tests/checkdoors.sh writes them, one at a time);
# then calls door_check ROOT, which prints "file:line: <door_what> outside its door (text)"
# for each hit outside door_places and returns 1 when there is one.

door_check() {
  local root=$1 dirs=() d
  cd "$root" || return 2
  for d in "${door_dirs[@]}"; do [ -d "$d" ] && dirs+=("$d"); done
  [ ${#dirs[@]} -gt 0 ] || return 0
  # The allowed files are not read at all; each hit elsewhere is one report line.
  local allowed="" place
  for place in "${door_places[@]}"; do
    place=${place%%[[:space:]]#*}
    allowed+="${place%% *}"$'\n'
  done
  local report
  report=$(find "${dirs[@]}" -type f \( -name '*.h' -o -name '*.cpp' -o -name '*.c' \) | LC_ALL=C sort |
           DOOR_PATTERN="$door_pattern" DOOR_PLACES="$allowed" DOOR_WHAT="$door_what" \
             perl -e "$door_reader") ||
    { echo "check-doors: the sources could not be read" >&2; return 2; }
  [ -z "$report" ] && return 0
  printf '%s\n' "$report"
  return 1
}

# Each file's code with its comments blanked (lines kept; strings and character texts kept as
# they stand), then every match of the pattern, one line a match.
door_reader=$(cat <<'PERL'
use strict; use warnings;
my $pattern = $ENV{DOOR_PATTERN};
my $re = qr/$pattern/x;
my $what = $ENV{DOOR_WHAT};
my %allowed = map { $_ => 1 } grep { length } split /\n/, $ENV{DOOR_PLACES};
for my $file (map { chomp; $_ } <STDIN>) {
  next if $allowed{$file};
  open(my $in, "<", $file) or die "$file: $!\n";
  my $text = do { local $/; <$in> };
  close $in;
  my $code = "";
  pos($text) = 0;
  while (pos($text) < length $text) {
    if ($text =~ /\G([^\/"']+)/gc) { $code .= $1; next }
    if ($code =~ /(?<!\w)(?:u8|[uUL])?R$/ && $text =~ /\G("([^ ()\\\t\n]{0,16})\(.*?\)\2")/gcs) {
      $code .= $1; next;
    }
    if ($text =~ /\G(\/\/[^\n]*|\/\*.*?(?:\*\/|\z))/gcs) {
      (my $blank = $1) =~ tr/\n/ /c; $code .= $blank; next;
    }
    if ($text =~ /\G("(?:\\.|[^"\\\n])*"?)/gc) { $code .= $1; next }
    if ($code !~ /(?<!\w)\d\w*$/ && $text =~ /\G('(?:\\[^\n]{1,9}?|[^'\\\n])')/gc) { $code .= $1; next }
    $text =~ /\G(.)/gcs; $code .= $1;
  }
  my $n = 0;
  for my $line (split /\n/, $code, -1) {
    $n++;
    next unless $line =~ /($re)/;
    (my $text = $1) =~ s/^\s+//;
    print "$file:$n: $what outside its door ($text)\n";
  }
}
PERL
)
