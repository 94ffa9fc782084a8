#!/usr/bin/env bash
# Installs what is missing, builds, and runs the host stand-in on the bundle's
# plug-in (build/Calmora.app) over an image without the dialog, like a host
# image editor replaying a recorded filter step.
#
# Usage: ./run.sh [--no-dialog] [INPUT OUTPUT] [--descriptor FILE] [host options]
#        ./run.sh --dialog [INPUT OUTPUT] [--descriptor FILE] [host options]
#   INPUT   a PNG or TIFF file (8 or 16 bit); OUTPUT gets the denoised image in
#           the same format (.png, .tif or .tiff, in an existing folder).
#   --descriptor FILE  replays another recording (default: the classic
#           settings in host/samples/classic.descriptor, "kMNo" 1).
#   --dialog  opens the filter window on the caller's display ($DISPLAY)
#           instead: the descriptor's settings are the window's starting
#           settings, a person works in the window, and the settings of the
#           run are recorded into build/run/recorded.descriptor. No X server
#           is ever started for it: without DISPLAY it stops at once.
#   --no-dialog  the default, by name.
#   other host options are passed on (see build/host/calmora_host without
#   arguments).
# Without INPUT and OUTPUT it makes a noisy photo from a clean one, filters
# it, writes the noisy and the denoised image under build/run/ and prints
# their paths and the PSNR of the noisy and of the denoised image.
# Exits 0 only when the filter returned 0 and OUTPUT was written (and, with
# --dialog, the run's settings were recorded); 2 for bad arguments, found
# before anything is built or filtered. A failed run leaves an existing
# OUTPUT as it was.
# CALMORA_RUN_NO_BUILD=1 skips installing and building: the build must be
# there already, in build/ or in the folder CALMORA_BUILD names.
# With --dialog, CALMORA_UI_SCRIPT naming a step file has the window driven
# by it (tests/app/scripts/README), screenshots into CALMORA_UI_SHOTS: the
# run vouches for its own child's test hooks for that.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
build=$root/build
if [ "${CALMORA_RUN_NO_BUILD:-}" = 1 ]; then build=${CALMORA_BUILD:-$build}; fi

input=""
output=""
descriptor="$root/host/samples/classic.descriptor"
options=()
dialog=0
while [ $# -gt 0 ]; do
  arg=$1; shift
  if [ "$arg" = "--dialog" ]; then dialog=1; continue; fi
  if [ "$arg" = "--no-dialog" ]; then dialog=0; continue; fi
  if [ "$arg" = "--descriptor" ]; then
    [ $# -gt 0 ] || { echo "run: --descriptor needs a file" >&2; exit 2; }
    descriptor=$1; shift; continue
  fi
  if [ ${#options[@]} -eq 0 ] && [[ "$arg" != --* ]]; then
    if [ -z "$input" ]; then input=$arg; continue; fi
    if [ -z "$output" ]; then output=$arg; continue; fi
  fi
  options+=("$arg")
done
if [ -n "$input" ] && [ -z "$output" ]; then
  echo "run: give INPUT and OUTPUT, or neither" >&2; exit 2
fi
# A window nobody can see or answer would wait for ever.
if [ $dialog -eq 1 ] && [ -z "${DISPLAY:-}" ]; then
  echo "run: --dialog needs a display, and DISPLAY is not set (the default run needs none)" >&2; exit 2
fi

# What would make the run fail at its end is found now.
[ -f "$descriptor" ] || { echo "run: no descriptor file $descriptor" >&2; exit 2; }
if [ -n "$input" ]; then
  [ -f "$input" ] && [ -r "$input" ] || { echo "run: cannot read $input" >&2; exit 2; }
  if [ -e "$output" ] && [ ! -f "$output" ]; then
    echo "run: $output exists and is not a regular file" >&2; exit 2
  fi
  case "${output,,}" in
    *.png|*.tif|*.tiff) ;;
    *) echo "run: $output: unknown output type; use .tif, .tiff or .png" >&2; exit 2 ;;
  esac
  folder=$(dirname -- "$output")
  [ -d "$folder" ] || { echo "run: $output: no folder $folder" >&2; exit 2; }
  [ -w "$folder" ] || { echo "run: $output: cannot write into the folder $folder" >&2; exit 2; }
fi

if [ "${CALMORA_RUN_NO_BUILD:-}" != 1 ]; then
  "$root/scripts/setup.sh" >&2
  cmake --build "$build" --target calmora_host calmora_imagetool Calmora CalmoraThunk >&2
fi

# Every run works in a folder of its own, removed at the end, so that runs at
# the same time never touch each other's files.
mkdir -p "$build/run"
work=$(mktemp -d "$build/run/work.XXXXXX")
trap 'rm -rf -- "$work"' EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
echo "run: work folder $work" >&2
tool="$build/host/calmora_imagetool"
demo=0
if [ -z "$input" ]; then
  demo=1
  "$tool" clean "$work/clean.png" 640 480
  "$tool" noise "$work/clean.png" "$work/noisy.png" 20 1
  input="$work/noisy.png"
  output="$build/run/denoised.png"
fi

# The stand-in saves the descriptor the plug-in writes back into the file it
# replays: replay a copy so that the recording stays as it is.
replay="$work/replay.descriptor"
cp -- "$descriptor" "$replay"
# Dated at the epoch: a rewritten copy shows that the run recorded its
# settings.
touch -d @0 -- "$replay"

dialog_options=(--no-dialog)
if [ $dialog -eq 1 ]; then
  dialog_options=()
  if [ -n "${CALMORA_UI_SCRIPT:-}" ]; then
    # A driven run: this run vouches for its own child's test hooks
    # (kernel/TestHooks.h), with a token file of its work folder.
    CALMORA_TEST_TOKEN=$(od -An -tx1 -N16 /dev/urandom | tr -d ' \n')
    (umask 077 && printf '%s\n' "$CALMORA_TEST_TOKEN" > "$work/test-hooks")
    chmod 600 "$work/test-hooks"
    export CALMORA_TEST_HOOKS="$work/test-hooks" CALMORA_TEST_TOKEN
  fi
fi

plugin="$build/Calmora.app/Contents/PlugIns/CalmoraThunk.plugin"
echo "run: plug-in $plugin" >&2
echo "run: input $input, output $output" >&2
# The stand-in writes OUTPUT through a new file in OUTPUT's folder that
# replaces it only when complete.
status=0
"$build/host/calmora_host" --plugin "$plugin" --in "$input" --out "$output" \
  "${dialog_options[@]+"${dialog_options[@]}"}" --descriptor "$replay" \
  "${options[@]+"${options[@]}"}" </dev/null || status=$?
if [ $status -ne 0 ]; then exit $status; fi
if [ ! -f "$output" ]; then echo "run: no output was written" >&2; exit 1; fi
if [ $dialog -eq 1 ]; then
  if [ "$(stat -c %Y -- "$replay")" = 0 ]; then
    echo "run: the run recorded no settings" >&2; exit 1
  fi
  mv -f -- "$replay" "$build/run/recorded.descriptor"
fi

if [ $dialog -eq 1 ] && [ $demo -eq 0 ]; then
  echo "denoised image: $output"
fi
if [ $demo -eq 1 ]; then
  echo "denoised image: $output"
  echo "PSNR noisy:    $("$tool" psnr "$work/clean.png" "$work/noisy.png") dB"
  echo "PSNR denoised: $("$tool" psnr "$work/clean.png" "$output") dB"
  mv -f -- "$work/noisy.png" "$build/run/noisy.png"
  echo "noisy image:    $build/run/noisy.png"
fi
if [ $dialog -eq 1 ]; then
  echo "recorded descriptor: $build/run/recorded.descriptor"
fi
exit 0
