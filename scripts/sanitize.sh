#!/usr/bin/env bash
# Builds the tests under a sanitizer in a build folder of its own and runs them.
#
#   scripts/sanitize.sh address   ASan + UBSan in build-asan/: the tests
#                                 labelled 'asan' (see below)
#   scripts/sanitize.sh thread    TSan in build-tsan/: the tests labelled
#                                 'tsan' (those whose threads TSan sees)
#
# The ASan stage runs the plain and offscreen programs of the test folders
# where a memory fault can hide, every program labelled 'tsan', and the
# programs labelled 'asan' in the other folders (for one, the display tests
# of the brushes' threads, and the whole-run size sweep):
asan_folders=(
  RPC          # the channel: shared memory, message framing, semaphores
  plugin       # the host entry: parameter blocks and records from the host
  kernel       # settings files (XML) read from disk, logger, job threads
  cmm          # colour profiles parsed from files, transforms over buffers
  datastorage  # tiles, planes, pyramids and the SIMD kernels over their rows
  hostbridge   # the child's side of the channel: planes in shared memory
  nn           # tensors, mapped model files, decryption, the engine's API
  filter       # the denoise kernels over windows near the plane's edges
  host         # the stand-in host: PNG and TIFF files read from the user
  platform     # property lists parsed from bundles, the TIFF writer
)
# The plain and offscreen programs of the widget, style, GPU and window
# folders (gui, styles, gpu, dataview, app, resources) run in the default
# build only, to keep the stage within CI's time: their code mostly hands its
# memory to Qt and OpenGL. A full ASan run over every folder (1337 tests) was
# clean when lsan.supp still named the X libraries' and Mesa's leaks, which the
# stage's own tests never meet; run one after changing their ownership of
# memory, and give a leak it reports wholly inside those libraries its line
# and reason in lsan.supp again:
#   CALMORA_ASAN_ALL=1 scripts/sanitize.sh address
#
# Tests labelled 'long' run only in the default build. Only the test programs
# the stage runs are built, with what they need (ccache shares the objects
# between runs). JOBS sets the parallelism of the build and of ctest (default:
# the cores this process may use). TARGETS="a b" builds only those programs
# (with -R to run only their cases). Further arguments go to ctest, e.g.
# -R <pattern>. The exit status is ctest's.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
kind=${1:-}
case "$kind" in
  address) dir=build-asan; stage="ASan+UBSan"; labels='^asan$' ;;
  thread) dir=build-tsan; stage="TSan"; labels='^tsan$' ;;
  *) echo "usage: scripts/sanitize.sh address|thread [ctest arguments]" >&2; exit 2 ;;
esac
shift

"$root/scripts/setup.sh" --packages-only
jobs=${JOBS:-$(nproc)}

cd "$root"
launcher=()
if command -v ccache >/dev/null 2>&1; then
  launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
generator=()
if [ ! -f "$dir/CMakeCache.txt" ]; then
  generator=(-G Ninja)
fi
# Processor time (user + system, in seconds) of this script's finished
# children: the compilers under the build, the tests under ctest.
cpu() { awk -v hz="$(getconf CLK_TCK)" '{ printf "%.0f", ($16 + $17) / hz }' /proc/$$/stat; }
start=$(date +%s)
cpu_start=$(cpu)
folders=$(IFS=';'; echo "${asan_folders[*]}")
[ "${CALMORA_ASAN_ALL:-0}" = 1 ] && folders=""
# Line tables are enough for the reports' stacks (-g1). AUTOMOC and AUTORCC
# would otherwise start one process per core whatever JOBS says.
cmake -S . -B "$dir" "${generator[@]}" "${launcher[@]}" -DCALMORA_SANITIZE="$kind" \
  -DCALMORA_ASAN_FOLDERS="$folders" -DCALMORA_DEBUG_INFO=lines -DCMAKE_AUTOGEN_PARALLEL="$jobs"
read -r -a targets <<< "${TARGETS:-calmora_tests_$kind}"
cmake --build "$dir" -j "$jobs" --target "${targets[@]}"
built=$(date +%s)
cpu_built=$(cpu)

supp="$root/tests/sanitizers"
# Stop at the first report, with a stack; the child programs the tests start
# inherit these. Options already in the environment come last and win (for
# one, LSAN_OPTIONS=print_suppressions=1 lists the suppressions used).
export ASAN_OPTIONS="halt_on_error=1:detect_leaks=1${ASAN_OPTIONS:+:$ASAN_OPTIONS}"
export LSAN_OPTIONS="suppressions=$supp/lsan.supp:print_suppressions=0${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1${UBSAN_OPTIONS:+:$UBSAN_OPTIONS}"
export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:suppressions=$supp/tsan.supp:print_suppressions=0${TSAN_OPTIONS:+:$TSAN_OPTIONS}"

status=0
console="$root/$dir/Testing/console.log"
mkdir -p "$root/$dir/Testing"
(cd "$dir" && ctest -j "$jobs" -L "$labels" -LE '^long$' --output-on-failure "$@" </dev/null) 2>&1 | tee "$console" ||
  status=$?
done_at=$(date +%s)
cpu_done=$(cpu)
"$root/scripts/test-summary.sh" "$root/$dir" "$stage ($dir)" "$console"
echo "== $stage ($dir): build $((built - start)) s (processor $((cpu_built - cpu_start)) s)," \
  "tests $((done_at - built)) s (processor $((cpu_done - cpu_built)) s), ctest status $status"
exit $status
