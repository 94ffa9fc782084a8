#!/usr/bin/env bash
# Installs what is missing, builds build/ and runs every test.
# The exit status is ctest's.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
"$root/scripts/setup.sh"
cd "$root/build"
ctest -j "$(nproc)" --output-on-failure </dev/null
