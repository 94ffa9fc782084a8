#!/usr/bin/env bash
# Installs what is missing, builds, and runs the host stand-in on the bundle's
# plug-in (build/Calmora.app) over an image, like a host image editor would.
#
# Usage: ./run.sh [INPUT [OUTPUT]] [host options]
#   INPUT   a TIFF or PNG file; default: the sample host/samples/noisy-gradient.png
#   OUTPUT  where the result goes; default: build/<input name>-calmora.<ext>
#   host options are passed on (see build/host/calmora_host without arguments);
#   without --selectors the run is About, then Parameters.
# The exit status is the host stand-in's.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)

input=""
output=""
options=()
for arg in "$@"; do
  if [ ${#options[@]} -eq 0 ] && [[ "$arg" != --* ]]; then
    if [ -z "$input" ]; then input=$arg; continue; fi
    if [ -z "$output" ]; then output=$arg; continue; fi
  fi
  options+=("$arg")
done

"$root/scripts/setup.sh" >&2

[ -n "$input" ] || input="$root/host/samples/noisy-gradient.png"
if [ -z "$output" ]; then
  name=$(basename -- "$input")
  output="$root/build/${name%.*}-calmora.${name##*.}"
fi
selectors=(--selectors about,parameters)
for arg in "${options[@]+"${options[@]}"}"; do
  if [ "$arg" = "--selectors" ]; then selectors=(); fi
done

plugin="$root/build/Calmora.app/Contents/PlugIns/CalmoraThunk.plugin"
echo "run: plug-in $plugin" >&2
echo "run: input $input, output $output" >&2
status=0
"$root/build/host/calmora_host" --plugin "$plugin" --in "$input" --out "$output" \
  "${selectors[@]+"${selectors[@]}"}" "${options[@]+"${options[@]}"}" </dev/null || status=$?
exit $status
