#!/usr/bin/env bash
# scripts/build.sh in a work tree that was built, then copied and moved: each
# copy configures and builds in its own place. A tiny project stands in for the
# real one, so the check takes seconds.
set -euo pipefail
source_dir=$1
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

tree="$scratch/first"
mkdir -p "$tree/scripts"
cp "$source_dir/scripts/build.sh" "$source_dir/scripts/stalecache.sh" "$tree/scripts/"
cat >"$tree/CMakeLists.txt" <<'CMAKE'
cmake_minimum_required(VERSION 3.16)
project(tiny NONE)
add_custom_target(stamp ALL COMMAND ${CMAKE_COMMAND} -E touch ${CMAKE_BINARY_DIR}/stamp)
CMAKE

built=$("$tree/scripts/build.sh" release 2>"$scratch/first.log")
[ "$built" = "$tree/build" ] || { echo "build.sh printed '$built'"; exit 1; }
[ -f "$tree/build/stamp" ] || { cat "$scratch/first.log"; echo "the first build made nothing"; exit 1; }

# A rebuild in place keeps the folder (a marker left in it survives).
touch "$tree/build/kept"
"$tree/scripts/build.sh" release >/dev/null 2>"$scratch/again.log" || { cat "$scratch/again.log"; exit 1; }
[ -f "$tree/build/kept" ] || { echo "a build in place started afresh"; exit 1; }

# A copy beside the original, and the original moved away.
cp -a "$tree" "$scratch/copy"
mv "$tree" "$scratch/moved"
for other in copy moved; do
  rm -f "$scratch/$other/build/stamp"
  if ! "$scratch/$other/scripts/build.sh" release >/dev/null 2>"$scratch/$other.log"; then
    cat "$scratch/$other.log"
    echo "build.sh failed in the $other tree"
    exit 1
  fi
  [ -f "$scratch/$other/build/stamp" ] || { echo "the $other tree built nothing"; exit 1; }
  grep -q "^CMAKE_CACHEFILE_DIR:INTERNAL=$scratch/$other/build\$" "$scratch/$other/build/CMakeCache.txt" ||
    { echo "the $other tree's cache names another place"; exit 1; }
done
echo "build.sh configures copied and moved trees afresh"
