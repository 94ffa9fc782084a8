#!/usr/bin/env bash
# Installs what is missing, builds build/ and runs every test, then lists the
# skipped tests with their reasons. The exit status is ctest's.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
"$root/scripts/setup.sh"
status=0
console="$root/build/Testing/console.log"
mkdir -p "$root/build/Testing"
# Exhaustive sweeps (label 'long') run only with CALMORA_LONG_TESTS=1.
exclude=(-LE long)
[ "${CALMORA_LONG_TESTS:-0}" = 1 ] && exclude=()
(cd "$root/build" && ctest -j "$(nproc)" "${exclude[@]}" --output-on-failure </dev/null) 2>&1 | tee "$console" || status=$?
"$root/scripts/test-summary.sh" "$root/build" "default build (build)" "$console"
exit $status
