#!/usr/bin/env bash
# Lists the skipped tests of a ctest run with the reason each gave, and
# prints one summary line.
# Usage: test-summary.sh <build folder> <stage name> <ctest console output>
# The verdicts come from the console output; the reasons from the build's
# Testing/Temporary/LastTest.log (the line after GoogleTest's
# "file:line: Skipped", else the test's last output line).
set -u
build=$1
stage=$2
console=$3
log="$build/Testing/Temporary/LastTest.log"
[ -f "$log" ] || log=/dev/null
awk -v stage="$stage" '
  FNR == 1 { file++ }
  file == 1 {
    if ($0 ~ /^[0-9]+\/[0-9]+ Test: /) {
      name = $0; sub(/^[0-9]+\/[0-9]+ Test: /, "", name); inout = 0; after = 0; last[name] = ""
    } else if ($0 == "Output:") { inout = 1 }
    else if ($0 == "<end of output>") { inout = 0 }
    else if (inout) {
      if (after && !(name in reason)) { reason[name] = $0; after = 0 }
      if ($0 ~ /: Skipped$/) after = 1
      if ($0 != "" && $0 !~ /^-+$/) last[name] = $0
    }
    next
  }
  /^ *[0-9]+\/[0-9]+ Test +#[0-9]+: / {
    line = $0
    sub(/^ *[0-9]+\/[0-9]+ Test +#[0-9]+: /, "", line)
    name = line; sub(/ \.+.*$/, "", name); sub(/ +(\*\*\*)?[A-Z].*$/, "", name)
    if (line ~ /\*\*\*Skipped/) skipped[++s] = name
    else if (line ~ /Not Run \(Disabled\)/) disabled++
    else if (line ~ / Passed /) passed++
    else failed++
  }
  END {
    if (s > 0) {
      print "== " stage ": skipped tests"
      for (i = 1; i <= s; i++) {
        n = skipped[i]; r = (n in reason) ? reason[n] : last[n]
        print "   " n " -- " r
      }
    }
    printf "== %s: %d passed, %d failed, %d skipped, %d disabled\n", stage, passed, failed, s, disabled
  }
' "$log" "$console"
