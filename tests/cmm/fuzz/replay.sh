#!/usr/bin/env bash
# Replays the fuzz seeds (generated from the real-profile corpus, plus the
# generated broken variants) and every crash input ever found.
# Usage: replay.sh <replay binary> <build dir>
set -u
bin=$1; build=$2
here=$(cd "$(dirname "$0")" && pwd)
"$here/../fetch_icc_profiles.sh" "$build/test-data/icc" || echo "replay: no real profiles; generated seeds only"
seeds="$build/test-data/icc-seeds"
rm -rf "$seeds"
/usr/bin/python3 "$here/make_seeds.py" "$build/test-data/icc" "$seeds" || exit 1
exec "$bin" "$seeds" "$here/crashes"
