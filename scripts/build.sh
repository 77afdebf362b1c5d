#!/usr/bin/env bash
# Configures and builds one flavour into its own folder; prints that folder.
# Usage: scripts/build.sh [release|sanitize|tsan]
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
flavour=${1:-release}
case "$flavour" in
  release)  dir=build;       opts=(-DCMAKE_BUILD_TYPE=Release) ;;
  sanitize) dir=build-asan;  opts=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DLUMETTA_SANITIZE=ON -DLUMETTA_BUILD_BENCH=OFF) ;;
  tsan)     dir=build-tsan;  opts=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DLUMETTA_TSAN=ON -DLUMETTA_BUILD_BENCH=OFF) ;;
  *) echo "unknown build flavour: $flavour" >&2; exit 2 ;;
esac
# Paths below the work tree are hashed relative to it, so work trees share cached objects.
export CCACHE_BASEDIR="$root"
"$root/scripts/stalecache.sh" "$root/$dir"
cmake -S "$root" -B "$root/$dir" "${opts[@]}" >&2
cmake --build "$root/$dir" -j"$(nproc)" >&2
echo "$root/$dir"
