#!/usr/bin/env bash
# Lists the tests of a build folder's last ctest run that were skipped, with
# the reason each gave, and prints one summary line.
# Usage: test-summary.sh <build folder> <stage name>
set -u
build=$1
stage=$2
log="$build/Testing/Temporary/LastTest.log"
if [ ! -f "$log" ]; then
  echo "== $stage: no test log in $build"
  exit 0
fi
# A test's block in the log runs from its "N/M Test: name" line to its
# "Test Passed." / "Test Failed." / "Test Skipped." line (other texts
# for a timeout or a crash). The skip reason is the line after GoogleTest's
# "file:line: Skipped", else the block's last output line.
awk -v stage="$stage" '
  /^[0-9]+\/[0-9]+ Test: / { name = $0; sub(/^[0-9]+\/[0-9]+ Test: /, "", name); reason = ""; last = ""; next_is_reason = 0; inout = 0; next }
  /^Output:$/ { inout = 1; next }
  /^<end of output>$/ { inout = 0; next }
  inout {
    if (next_is_reason && reason == "") { reason = $0; next_is_reason = 0 }
    if ($0 ~ /: Skipped$/) next_is_reason = 1
    if ($0 != "" && $0 !~ /^-+$/) last = $0
    next
  }
  /^Test Passed\.$/ { passed++; next }
  /^Test Skipped\.$/ { skipped++; if (reason == "") reason = last; list[skipped] = name " -- " reason; next }
  /^Test (Failed|Not Run)/ || /^Test Timeout/ || /^Test (Crashed|Exception)/ { failed++; next }
  END {
    if (skipped > 0) {
      print "== " stage ": skipped tests"
      for (i = 1; i <= skipped; i++) print "   " list[i]
    }
    printf "== %s: %d passed, %d failed, %d skipped\n", stage, passed, failed, skipped
  }
' "$log"
