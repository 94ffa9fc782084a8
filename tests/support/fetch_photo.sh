#!/usr/bin/env bash
# Fetches two photographs (scribus-data's flowers.jpg, 1024 x 767 gray, and
# kites.jpg, 378 x 504 colour) into a
# folder, for tests only: apt-get download and dpkg -x, so nothing is
# installed and nothing fetched is committed. Safe to run from parallel
# tests. Usage: fetch_photo.sh <dest>; exit 1 when it could not be fetched.
set -u
dest=$1
mkdir -p "$dest"
exec 9>"$dest/.lock"
flock 9
[ -f "$dest/flowers.jpg" ] && [ -f "$dest/kites.jpg" ] && exit 0
work=$(mktemp -d "$dest/.fetch.XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
apt-get download scribus-data >/dev/null 2>&1 || { echo "fetch_photo: apt-get download failed" >&2; exit 1; }
dpkg -x scribus-data_*.deb root || exit 1
cp root/usr/share/scribus/templates/nl2/flowers.jpg "$dest/flowers.jpg.part" && mv "$dest/flowers.jpg.part" "$dest/flowers.jpg" || exit 1
cp root/usr/share/scribus/templates/nl1/kites.jpg "$dest/kites.jpg.part" && mv "$dest/kites.jpg.part" "$dest/kites.jpg"
