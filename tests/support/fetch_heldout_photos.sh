#!/usr/bin/env bash
# Fetches the colour photographs that the denoising models never see in
# training (python3-skimage's astronaut, coffee, chelsea and motorcycle_left)
# into a folder, for tests only: apt-get download and dpkg -x, so nothing is
# installed and nothing fetched is committed. Safe to run from parallel
# tests. Usage: fetch_heldout_photos.sh <dest>; exit 1 when they could not be
# fetched.
set -u
dest=$1
photos="astronaut coffee chelsea motorcycle_left"
mkdir -p "$dest"
exec 9>"$dest/.lock"
flock 9
missing=0
for p in $photos; do [ -f "$dest/$p.png" ] || missing=1; done
[ $missing = 0 ] && exit 0
work=$(mktemp -d "$dest/.fetch.XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
apt-get download python3-skimage >/dev/null 2>&1 || { echo "fetch_heldout_photos: apt-get download failed" >&2; exit 1; }
dpkg -x python3-skimage_*.deb root || exit 1
for p in $photos; do
    cp "root/usr/lib/python3/dist-packages/skimage/data/$p.png" "$dest/$p.png.part" &&
        mv "$dest/$p.png.part" "$dest/$p.png" || exit 1
done
