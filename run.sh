#!/usr/bin/env bash
# Installs what is missing, builds, and runs the host stand-in on the bundle's
# plug-in (build/Calmora.app) over an image without the dialog, like a host
# image editor replaying a recorded filter step.
#
# Usage: ./run.sh [INPUT OUTPUT] [--descriptor FILE] [host options]
#   INPUT   a PNG or TIFF file (8 or 16 bit); OUTPUT gets the denoised image in
#           the same format.
#   --descriptor FILE  replays another recording (default: the classic
#           settings in host/samples/classic.descriptor, "kMNo" 1).
#   other host options are passed on (see build/host/calmora_host without
#   arguments).
# Without INPUT and OUTPUT it makes a noisy photo from a clean one, filters
# it, writes the result under build/run/ and prints its path and the PSNR of
# the noisy and of the denoised image.
# Exits 0 only when the filter returned 0 and OUTPUT was written.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)

input=""
output=""
descriptor="$root/host/samples/classic.descriptor"
options=()
while [ $# -gt 0 ]; do
  arg=$1; shift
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

"$root/scripts/setup.sh" >&2
cmake --build "$root/build" --target calmora_host calmora_imagetool Calmora CalmoraThunk >&2

work="$root/build/run"
mkdir -p "$work"
tool="$root/build/host/calmora_imagetool"
demo=0
if [ -z "$input" ]; then
  demo=1
  "$tool" clean "$work/clean.png" 640 480
  "$tool" noise "$work/clean.png" "$work/noisy.png" 20 1
  input="$work/noisy.png"
  output="$work/denoised.png"
fi

# The stand-in saves the descriptor the plug-in writes back into the file it
# replays: replay a copy so that the recording stays as it is.
[ -f "$descriptor" ] || { echo "run: no descriptor file $descriptor" >&2; exit 2; }
replay="$work/replay.descriptor"
cp -- "$descriptor" "$replay"
# The result goes to a file of our own first and replaces OUTPUT only when the
# run succeeded: a failed run leaves an existing OUTPUT as it was.
if [ -e "$output" ] && [ ! -f "$output" ]; then
  echo "run: $output exists and is not a regular file" >&2; exit 2
fi
result="$work/result"
case "$(basename -- "$output")" in *.*) result="$result.${output##*.}" ;; esac
rm -f -- "$result"

plugin="$root/build/Calmora.app/Contents/PlugIns/CalmoraThunk.plugin"
echo "run: plug-in $plugin" >&2
echo "run: input $input, output $output" >&2
status=0
"$root/build/host/calmora_host" --plugin "$plugin" --in "$input" --out "$result" \
  --no-dialog --descriptor "$replay" "${options[@]+"${options[@]}"}" </dev/null || status=$?
if [ $status -ne 0 ]; then exit $status; fi
if [ ! -f "$result" ]; then echo "run: no output was written" >&2; exit 1; fi
mv -f -- "$result" "$output"

if [ $demo -eq 1 ]; then
  echo "denoised image: $output"
  echo "PSNR noisy:    $("$tool" psnr "$work/clean.png" "$work/noisy.png") dB"
  echo "PSNR denoised: $("$tool" psnr "$work/clean.png" "$output") dB"
fi
exit 0
