#!/usr/bin/env bash
# Shared set-up for ./test.sh and ./run.sh: installs what is missing (Debian
# packages, ONNX Runtime from the npm registry), then configures and builds
# build/. Installs and downloads nothing when everything is there.
# Usage: setup.sh [--packages-only | cmake arguments...]; --packages-only
# stops after the installs (scripts/sanitize.sh builds folders of its own).
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"
packages_only=0
if [ "${1:-}" = "--packages-only" ]; then
  packages_only=1
  shift
fi

packages=(
  cmake g++ make pkg-config ninja-build ccache libgtest-dev libgmock-dev libbenchmark-dev
  qtbase5-dev libqt5svg5-dev libqt5opengl5-dev
  libboost-dev libboost-filesystem-dev libboost-system-dev libboost-date-time-dev
  libfmt-dev libssl-dev libtiff-dev
  libopencv-imgproc-dev
  libopencv-photo-dev
  qttools5-dev-tools qttools5-dev
  xvfb xauth libgl1-mesa-dri fonts-dejavu-core libxcb1-dev
  fonts-roboto-unhinted fonts-liberation2
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
if ! command -v npm >/dev/null 2>&1; then
  missing+=(npm)
fi

if [ ${#missing[@]} -gt 0 ]; then
  echo "setup: installing ${missing[*]}"
  sudo=""
  if [ "$(id -u)" != 0 ]; then sudo="sudo"; fi
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get -o DPkg::Lock::Timeout=600 update -q </dev/null
  $sudo apt-get -o DPkg::Lock::Timeout=600 install -y --no-install-recommends "${missing[@]}" </dev/null
fi

# ONNX Runtime's prebuilt library comes from the npm package; its install
# script would try to download more, hence --ignore-scripts.
ort_dir="$root/third_party/npm"
ort_lib="$ort_dir/node_modules/onnxruntime-node/bin/napi-v3/linux/x64/libonnxruntime.so.1.20.1"
if [ ! -f "$ort_lib" ]; then
  echo "setup: fetching onnxruntime-node 1.20.1"
  mkdir -p "$ort_dir"
  [ -f "$ort_dir/package.json" ] || echo '{ "name": "calmora-third-party", "private": true }' > "$ort_dir/package.json"
  (cd "$ort_dir" && npm install --ignore-scripts --no-audit --no-fund --save-exact onnxruntime-node@1.20.1 </dev/null)
fi

[ "$packages_only" = 1 ] && exit 0

jobs=$(nproc)
launcher=()
if command -v ccache >/dev/null 2>&1; then
  launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
generator=()
if [ ! -f build/CMakeCache.txt ]; then
  generator=(-G Ninja)
fi
# Under CI (the CI variable set to anything but "", "0" or "false") the
# objects carry line tables only: backtraces keep their files and lines, and
# the build takes about a third less processor time.
debug=()
case "${CI:-}" in
  "" | 0 | false) ;;
  *) debug=(-DCALMORA_DEBUG_INFO=lines) ;;
esac
cmake -S . -B build "${generator[@]}" "${launcher[@]}" "${debug[@]}" "$@"
cmake --build build -j "$jobs"
