#!/usr/bin/env bash
# Installs what is missing, builds build/ and runs every test, then lists the
# skipped tests with their reasons. The exit status is ctest's.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
"$root/scripts/setup.sh"
status=0
(cd "$root/build" && ctest -j "$(nproc)" --output-on-failure </dev/null) || status=$?
"$root/scripts/test-summary.sh" "$root/build" "default build (build)"
exit $status
