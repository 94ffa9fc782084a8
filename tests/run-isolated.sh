#!/usr/bin/env bash
# Runs one test command with its own HOME, XDG folders and channel folder,
# so that tests running in parallel share no file.
# Usage: run-isolated.sh <plain|offscreen|display|display-uhd> <command> [args...]
set -u
kind=$1; shift
root=$(mktemp -d "${TMPDIR:-/tmp}/calmora-test.XXXXXX") || exit 1
trap 'rm -rf "$root"' EXIT
mkdir -p "$root/home" "$root/data" "$root/config" "$root/cache" "$root/runtime" "$root/rpc"
chmod 700 "$root/runtime"
export HOME="$root/home"
export XDG_DATA_HOME="$root/data"
export XDG_CONFIG_HOME="$root/config"
export XDG_CACHE_HOME="$root/cache"
export XDG_RUNTIME_DIR="$root/runtime"
export VORLA_RPC_DIR="$root/rpc"
export CALMORA_TEST_ROOT="$root"
# Test hooks act only in processes that the token file vouches for: private
# to this user, mode 0600, holding the token (kernel/TestHooks.h).
CALMORA_TEST_TOKEN=$(od -An -tx1 -N16 /dev/urandom | tr -d ' \n') || exit 1
(umask 077 && printf '%s\n' "$CALMORA_TEST_TOKEN" > "$root/test-hooks") || exit 1
chmod 600 "$root/test-hooks"
export CALMORA_TEST_HOOKS="$root/test-hooks" CALMORA_TEST_TOKEN
unset VORLA_RPC_LOG VORLA_LOG_RULES VORLA_OVERRIDE_THREADS
# A step file and a screenshot folder left in the developer's shell drive no
# test: the driven-run cases set them for their own children. A screenshot
# folder given to the test run is handed on as CALMORA_TESTS_UI_SHOTS, where
# the driven run puts the README's picture of the window.
if [ -n "${CALMORA_UI_SHOTS:-}" ]; then
  export CALMORA_TESTS_UI_SHOTS="$CALMORA_UI_SHOTS"
fi
unset CALMORA_UI_SCRIPT CALMORA_UI_SHOTS
# Listing a program's cases (ctest's discovery, once per program) shows no
# window: it needs no X server of its own.
case " $* " in
  *" --gtest_list_tests "*) [ "$kind" = plain ] || kind=offscreen ;;
esac
case "$kind" in
  plain)
    unset DISPLAY
    "$@" ;;
  offscreen)
    unset DISPLAY
    QT_QPA_PLATFORM=offscreen QT_FONT_DPI=72 "$@" ;;
  display)
    QT_FONT_DPI=72 xvfb-run -a -s '-screen 0 1920x1080x24' "$@" ;;
  display-uhd)
    QT_FONT_DPI=72 xvfb-run -a -s '-screen 0 3840x2160x24' "$@" ;;
  *)
    echo "run-isolated.sh: unknown kind '$kind'" >&2; exit 2 ;;
esac
