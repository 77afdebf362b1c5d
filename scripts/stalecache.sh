#!/usr/bin/env bash
# Removes a build folder whose CMake cache was written for another place (the
# work tree was copied or moved): CMake refuses such a cache, and the objects
# beside it name the old paths, so the build starts afresh.
# Usage: scripts/stalecache.sh BUILD_DIR
set -euo pipefail
dir=$1
cache="$dir/CMakeCache.txt"
[ -f "$cache" ] || exit 0
recorded=$(sed -n 's/^CMAKE_CACHEFILE_DIR:INTERNAL=//p' "$cache")
here=$(cd "$dir" && pwd -P)
if [ -n "$recorded" ] && [ "$(cd "$recorded" 2>/dev/null && pwd -P)" = "$here" ]; then
  exit 0
fi
echo "The build folder $dir was configured at ${recorded:-an unknown place}; starting it afresh" >&2
rm -rf -- "$dir"
