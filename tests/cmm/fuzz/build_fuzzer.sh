#!/usr/bin/env bash
# Builds the libFuzzer target for the ICC readers in its own folder with
# clang (Debian's clang ships the fuzzer runtime), then optionally runs it.
# Usage: build_fuzzer.sh <out dir> [seconds]
# A run writes crash inputs to <out dir>/artifacts; copy each into
# tests/cmm/fuzz/crashes/ once it is fixed, so ctest replays it for good.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../../.." && pwd)
out=$1; seconds=${2:-0}
mkdir -p "$out/artifacts" "$out/corpus"
clang++ -std=c++17 -g -O1 -fPIC -ffp-contract=off -fsanitize=fuzzer,address,undefined \
  -I"$root" $(pkg-config --cflags Qt5Core) \
  "$here/IccFuzzTarget.cpp" "$root"/cmm/*.cpp \
  $(pkg-config --libs Qt5Core) -o "$out/icc_fuzzer"
if [ "$seconds" -gt 0 ]; then
  "$here/../fetch_icc_profiles.sh" "$out/icc" || true
  /usr/bin/python3 "$here/make_seeds.py" "$out/icc" "$out/seeds"
  cd "$out"
  ./icc_fuzzer -max_total_time="$seconds" -rss_limit_mb=2048 -max_len=200000 \
    -artifact_prefix="$out/artifacts/" "$out/corpus" "$out/seeds"
fi
