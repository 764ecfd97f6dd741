# Shared by the door rules of scripts/check-doors (sourced, not run).
# A rule sets:
#   door_what     what the act is ("starts a program", ...), for the report line;
#   door_dirs     the folders read (product folders below the root);
#   door_pattern  a Perl regular expression matched against each line of code, comments
#                 blanked; string texts are kept, so a name bound by string counts;
#   door_places   the places where the act is allowed, each "path  place...  # reason": a place
#                 is the function the act stands in, named as its definition names it with the
#                 classes it is written in ("TFoo::Bar"), or, for an act outside any function (a
#                 declaration, a file-level variable), the name that statement declares; a
#                 listed name takes each place whose name holds it whole between "::" ("Bar"
#                 takes "TFoo::Bar", "TFoo" every member of TFoo). Namespaces are not part of a
#                 place's name. The door's own acts are among them. Every entry keeps its
#                 reason;
#   door_probes   lines of C++ that each must be reported when written outside door_places
#                 (tests/checkdoors.sh writes them into new files and appends them to the
#                 allowed files);
# then calls door_check ROOT, which prints "file:line: <door_what> outside its door, in PLACE
# (text)" for each act outside door_places and "file: PLACE: listed ..., but no act stands there"
# for each listed place without one (not with DOOR_UNUSED=ignore), and returns 1 when it printed
# any; 2 when the rule or the sources cannot be read.

door_check() {
  local root=$1 dirs=() d
  cd "$root" || return 2
  for d in "${door_dirs[@]}"; do [ -d "$d" ] && dirs+=("$d"); done
  local places="" entry left reason file names name list
  for entry in "${door_places[@]}"; do
    left=${entry%%#*}
    reason=${entry#"$left"}
    reason=${reason#\#}
    reason=${reason//[[:space:]]/}
    read -r file names <<<"$left"
    read -ra list <<<"$names"
    if [ -z "$reason" ] || [ "$left" = "$entry" ]; then
      echo "check-doors: a place without its reason: $entry" >&2
      return 2
    fi
    if [ -z "$names" ]; then
      echo "check-doors: an allowed file without the place of its act: $entry" >&2
      return 2
    fi
    for name in "${list[@]}"; do places+="$file"$'\t'"$name"$'\n'; done
  done
  local report
  report=$( (if [ ${#dirs[@]} -gt 0 ]; then
               find "${dirs[@]}" -type f \( -name '*.h' -o -name '*.cpp' -o -name '*.c' \)
             fi) | LC_ALL=C sort |
           DOOR_PATTERN="$door_pattern" DOOR_PLACES="$places" DOOR_WHAT="$door_what" \
             DOOR_UNUSED="${DOOR_UNUSED:-report}" perl -e "$door_reader") ||
    { printf '%s\n' "$report"; echo "check-doors: the sources could not be read" >&2; return 2; }
  [ -z "$report" ] && return 0
  printf '%s\n' "$report"
  return 1
}

# Each file's code with its comments blanked (lines kept; strings and character texts kept as
# they stand), then every match of the pattern, one line a match. For a file with a match, a
# second copy with strings and preprocessor lines blanked as well gives its shape: a scan of its
# braces tells namespaces and classes from the functions and file-level declarations, which are
# the places acts stand in.
door_reader=$(cat <<'PERL'
use strict; use warnings;
my $pattern = $ENV{DOOR_PATTERN};
my $re = qr/$pattern/x;
my $what = $ENV{DOOR_WHAT};
my %listed;
for (grep { length } split /\n/, $ENV{DOOR_PLACES}) {
  my ($file, $name) = split /\t/;
  $listed{$file}{$name} = 0;
}

# Written before a declarator, these take parentheses without being its name.
my $not_a_name = qr/^(?:__declspec|__attribute__|alignas|alignof|decltype|noexcept|throw|requires
  |sizeof|static_assert|STDMETHODIMP_|STDMETHOD_|STDAPI_|DECLSPEC_\w+|MIDL_INTERFACE|catch|try
  |if|for|while|switch|return)$/x;

# How a function's declarator ends, which a class's head does not ("class TFoo* Get() const").
my $function_end = qr/\x01\s*(?:(?:const|noexcept|override|final|volatile)\b\s*|&\s*)*$/;

# A declaration's text with each parenthesised group one mark (\x01), without access labels or
# the macros that stand alone on their lines before it (RT_PUBLISH(...) and the like).
sub flatten {
  my ($t) = @_;
  1 while $t =~ s/\([^()]*\)/\x01/g;
  $t =~ s/\b(?:public|private|protected)\s*:(?!:)//g;
  $t =~ s/^[ \t]*[A-Z][A-Z0-9_]*[ \t]*\x01[ \t]*$//mg;
  return $t;
}

# The name a declaration's text declares: a function's, a variable's, a class's.
sub decl_name {
  my $t = flatten($_[0]);
  1 while $t =~ s/<[^<>]*>//g;
  if ($t =~ /^\s*(?:template\s*)?(?:typedef\s+)?(?:class|struct|union|enum(?:\s+class|\s+struct)?)\b(.*)/s &&
      $t !~ $function_end) {
    (my $rest = $1) =~ s/\b\w+\s*\x01//g;
    return $1 if $rest =~ /^\s*(?:\[\[[^\]]*\]\]\s*)?(?:final\s+)?([A-Za-z_]\w*)/;
  }
  my $id = qr/(?:~?[A-Za-z_]\w*\s*::\s*)*(?:operator\s*(?:\x01|[^\w\s\x01]+|[A-Za-z_][\w\s*&]*?)|~?[A-Za-z_]\w*)/;
  while ($t =~ /($id)\s*\x01|(?<![=!<>])(=)(?!=)/g) {
    if (defined $2) {
      my $before = substr($t, 0, $-[2]);
      $before =~ s/(?:\s*\[[^\]]*\])+\s*$//;
      return $1 if $before =~ /([A-Za-z_]\w*)\s*$/;
      return "";
    }
    my $name = $1;
    (my $plain = $name) =~ s/\s+//g;
    next if $plain =~ $not_a_name;
    $plain =~ s/\x01/()/g;
    return $plain;
  }
  return $1 if $t =~ /([A-Za-z_]\w*)\s*(?:\[[^\]]*\]\s*)*$/;
  return "";
}

# The place of each wanted offset (sorted) of a file's shape; undef when its braces do not pair.
sub places_at {
  my ($shape, @wanted) = @_;
  my (@places, @classes);
  my ($head_start, $inside, $inside_name, $init) = (0, 0, "", 0);
  my $qualify = sub {
    my ($name) = @_;
    my @outer = grep { length } @classes;
    return join("::", @outer, $name) if length $name;
    return @outer ? join("::", @outer) : "(file)";
  };
  # An act inside a function or a file-level initializer is named at once; one in a declaration's
  # own text once that declaration ends (at its ";", "{" or "}").
  my (@pending, $next);
  $next = 0;
  my $answer = sub {
    my ($upto) = @_;
    while (@wanted && $wanted[0] < $upto) {
      shift @wanted;
      if ($inside) { $places[$next++] = $inside_name } else { push @pending, $next++ }
    }
  };
  my $declared = sub {
    my ($end) = @_;
    my $name = $qualify->(decl_name(substr($shape, $head_start, $end - $head_start)));
    $places[$_] = $name for @pending;
    @pending = ();
  };
  my $parens = 0;  # braces inside a declaration's parentheses (default arguments) are its own
  pos($shape) = 0;
  while ($shape =~ /([{};()])/g) {
    my ($c, $at) = ($1, $-[1]);
    $answer->($c eq "}" ? $at + 1 : $at);
    if ($c eq "(" || $c eq ")") {
      $parens += $c eq "(" ? 1 : -1 unless $inside;
      next;
    }
    next if $parens > 0;
    if ($inside) {
      $inside++ if $c eq "{";
      if ($c eq "}" && !--$inside) { $head_start = $at + 1 }
      next;
    }
    if ($init) {
      $init++ if $c eq "{";
      $init-- if $c eq "}";
      next;
    }
    $declared->($at);
    if ($c eq ";") { $head_start = $at + 1; next }
    if ($c eq "}") {
      return undef unless @classes;
      pop @classes;
      $head_start = $at + 1;
      next;
    }
    my $head = substr($shape, $head_start, $at - $head_start);
    my $flat = flatten($head);
    if ($flat =~ /^\s*(?:inline\s+)?namespace\b[\w\s:]*$/ || $flat =~ /^\s*extern\s*"[^"]*"\s*$/) {
      push @classes, "";
      $head_start = $at + 1;
    } elsif ($flat =~ /^\s*$/ && $head =~ /\b[A-Z][A-Z0-9_]*\s*\(\s*([A-Za-z_]\w*)[^()]*\)\s*$/) {
      push @classes, $1;  # a macro that opens a type, named by its first argument (RT_INTERFACE)
      $head_start = $at + 1;
    } elsif ($flat =~ /^\s*(?:template\s*<.*>\s*)?(?:typedef\s+)?(?:class|struct|union|enum)\b/s &&
             $flat !~ $function_end) {
      push @classes, decl_name($head);
      $head_start = $at + 1;
    } elsif ($flat =~ /\x01\s*(?:noexcept\s*)?:(?!:)/ && $head =~ /[\w>]\s*$/) {
      $init = 1;  # a member's braced initializer, before the constructor's body
    } else {
      ($inside, $inside_name) = (1, $qualify->(decl_name($head)));
    }
  }
  return undef if @classes || $inside || $init || $parens;
  $answer->(length($shape) + 1);
  $declared->(length $shape);
  return \@places;
}

for my $file (map { chomp; $_ } <STDIN>) {
  open(my $in, "<", $file) or die "$file: $!\n";
  my $text = do { local $/; <$in> };
  close $in;
  next unless $text =~ $re;  # blanking comments takes matches away, it makes none
  my ($code, $shape) = ("", "");
  pos($text) = 0;
  while (pos($text) < length $text) {
    if ($text =~ /\G([^\/"']+)/gc) { $code .= $1; $shape .= $1; next }
    my $literal;
    if ($code =~ /(?<!\w)(?:u8|[uUL])?R$/ && $text =~ /\G("([^ ()\\\t\n]{0,16})\(.*?\)\2")/gcs) {
      $literal = $1;
    } elsif ($text =~ /\G(\/\/[^\n]*|\/\*.*?(?:\*\/|\z))/gcs) {
      (my $blank = $1) =~ tr/\n/ /c; $code .= $blank; $shape .= $blank; next;
    } elsif ($text =~ /\G("(?:\\.|[^"\\\n])*"?)/gc) {
      $literal = $1;
    } elsif ($code !~ /(?<!\w)\d\w*$/ && $text =~ /\G('(?:\\[^\n]{1,9}?|[^'\\\n])')/gc) {
      $literal = $1;
    }
    if (defined $literal) {
      $code .= $literal;
      my $q = substr($literal, 0, 1) eq "'" ? "'" : '"';
      (my $blank = $literal) =~ tr/\n/ /c;
      $shape .= $q . substr($blank, 1, -1) . $q if length $literal > 1;
      $shape .= $q if length $literal == 1;
      next;
    }
    $text =~ /\G(.)/gcs; $code .= $1; $shape .= $1;
  }
  my (@hits, $offset);
  $offset = 0;
  my $n = 0;
  for my $line (split /\n/, $code, -1) {
    $n++;
    if ($line =~ /($re)/) {
      (my $act = $1) =~ s/^\s+//;
      push @hits, [$offset + $-[1], $n, $act];
    }
    $offset += length($line) + 1;
  }
  next unless @hits;
  $shape =~ s{^([ \t]*#(?:[^\n]*\\\n)*[^\n]*)}{ (my $b = $1) =~ tr/\n/ /c; $b }gme;
  my $places = places_at($shape, map { $_->[0] } @hits);
  unless ($places) {
    print "$file: its braces do not pair, so the places of its acts cannot be told\n";

    next;
  }
  my $allowed = $listed{$file} || {};
  for my $i (0 .. $#hits) {
    my ($at, $line, $act) = @{$hits[$i]};
    my $place = $places->[$i];
    my @names = grep { "::${place}::" =~ /::\Q$_\E::/ } keys %$allowed;
    if (@names) { $allowed->{$_}++ for @names; next }
    print "$file:$line: $what outside its door, in $place ($act)\n";
  }
}
if ($ENV{DOOR_UNUSED} ne "ignore") {
  for my $file (sort keys %listed) {
    for my $name (sort keys %{$listed{$file}}) {
      print "$file: $name: listed as a place that $what, but no such act stands there\n"
        unless $listed{$file}{$name};
    }
  }
}
PERL
)
