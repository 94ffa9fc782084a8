#!/usr/bin/env bash
# Fetches the ICC profiles of a few Debian packages into a folder, for tests
# only: apt-get download and dpkg -x, so no package (nor its dependencies) is
# installed. Nothing fetched is committed. Safe to run from parallel tests.
# Usage: fetch_icc_profiles.sh <dest> [package...]; without packages the
# default set below. Exit 1 when nothing could be fetched.
set -u
# The work folder below is entered, so a relative destination is made absolute first.
dest=$(realpath -m -- "$1")
shift
packages=("$@")
[ ${#packages[@]} -gt 0 ] || packages=(icc-profiles-free colord-data libgs-common scribus-data)
mkdir -p "$dest"
exec 9>"$dest/.lock"
flock 9
[ -f "$dest/.done" ] && exit 0
work=$(mktemp -d "$dest/.fetch.XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
ok=0
for p in "${packages[@]}"; do
  if apt-get download "$p" >/dev/null 2>&1; then ok=1; fi
done
[ "$ok" = 1 ] || { echo "fetch_icc_profiles: apt-get download failed" >&2; exit 1; }
for deb in *.deb; do
  dpkg -x "$deb" root || continue
done
find root -type f \( -iname '*.icc' -o -iname '*.icm' \) | while read -r f; do
  pkg=$(echo "$f" | cut -d/ -f2-)
  mkdir -p "$dest/$(dirname "$pkg")"
  cp "$f" "$dest/$pkg"
done
touch "$dest/.done"
