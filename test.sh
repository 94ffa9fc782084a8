#!/usr/bin/env bash
# Installs what is missing, builds build/ and runs every test, then lists the
# skipped tests with their reasons. The exit status is ctest's.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
"$root/scripts/setup.sh"
status=0
console="$root/build/Testing/console.log"
mkdir -p "$root/build/Testing"
(cd "$root/build" && ctest -j "$(nproc)" --output-on-failure </dev/null) 2>&1 | tee "$console" || status=$?
"$root/scripts/test-summary.sh" "$root/build" "default build (build)" "$console"
exit $status
