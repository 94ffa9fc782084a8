#!/usr/bin/env bash
# The deliverables must not depend on LittleCMS, which only tests use.
# Usage: check_no_lcms.sh <file>...; exit 77 (skipped) when none exists yet.
found=0
for f in "$@"; do
  [ -f "$f" ] || continue
  found=1
  if readelf -d "$f" | grep -qi lcms; then
    echo "$f depends on LittleCMS" >&2
    exit 1
  fi
done
[ "$found" = 1 ] || { echo "no deliverable built yet"; exit 77; }
exit 0
