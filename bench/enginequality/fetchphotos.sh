#!/bin/sh
# Fetches the photos listed in moodphotos.txt from their Debian packages into
# DEST (default: build/moodphotos), where bench_enginequality looks for them:
# apt-get download and dpkg-deb -x, nothing installed. Run from anywhere.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
dest=${1:-$here/../../build/moodphotos}
mkdir -p "$dest/debs" "$dest/root"
cd "$dest/debs"
for pkg in $(grep -v '^#' "$here/moodphotos.txt" | awk 'NF == 4 { print $3 }' | sort -u); do
    if ! ls "${pkg}"_*.deb >/dev/null 2>&1; then
        apt-get download "$pkg"
    fi
    dpkg-deb -x "$(ls "${pkg}"_*.deb | head -n 1)" "$dest/root"
done
missing=0
for path in $(grep -v '^#' "$here/moodphotos.txt" | awk 'NF == 4 { print $4 }'); do
    [ -f "$dest/root/$path" ] || { echo "missing: $path" >&2; missing=1; }
done
exit $missing
