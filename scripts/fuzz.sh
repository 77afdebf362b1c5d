#!/usr/bin/env bash
# Fuzzes one target of tests/fuzz with libFuzzer under AddressSanitizer and
# UndefinedBehaviorSanitizer, starting from its committed seeds and regressions.
#   scripts/fuzz.sh TARGET [SECONDS]    e.g. scripts/fuzz.sh photo 600
# Targets: lut preset instance metrics photo raw. The build goes to build-fuzz/
# (clang; configured on first use), the growing corpus to build-fuzz/corpus/TARGET,
# and any finding to build-fuzz/findings/TARGET/ (crash-*, timeout-*, oom-*):
# reproduce one with build-fuzz/fuzz/fuzz_TARGET FILE, then commit it under
# tests/fuzz/regressions/ with its fix so the replay test keeps it fixed.
# The metrics target syncs its store to the disk for every event: with
# TMPDIR=/dev/shm it runs about forty times faster.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
target=${1:?usage: scripts/fuzz.sh TARGET [SECONDS]}
seconds=${2:-600}
dir=$root/build-fuzz

"$root/scripts/setup.sh" "$root/scripts/packages/optional/fuzz.txt"
export CCACHE_BASEDIR="$root"
if [[ ! -f "$dir/CMakeCache.txt" ]]; then
  CC=clang CXX=clang++ cmake -S "$root" -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLUMETTA_FUZZ=ON \
    -DLUMETTA_BUILD_BENCH=OFF >&2
fi
cmake --build "$dir" -j"${LUMETTA_FUZZ_JOBS:-3}" --target "fuzz_$target" >&2

corpus=$dir/corpus/$target
findings=$dir/findings/$target
mkdir -p "$corpus" "$findings"
inputs=("$corpus")
for folder in "$root/tests/fuzz/seeds/$target" "$root/tests/fuzz/regressions/$target"; do
  [[ -d "$folder" ]] && inputs+=("$folder")
done
if [[ "$target" == raw ]]; then
  inputs+=("$root/tests/fuzz/seeds/photo") # other photo files are what a RAW reader meets most
fi

export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:allocator_may_return_null=1"
export LSAN_OPTIONS="suppressions=$root/scripts/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
# A photo may legitimately need a few hundred megabytes; more than 2.5 GB, or
# 20 seconds for one input, is a finding.
exec "$dir/fuzz/fuzz_$target" -max_total_time="$seconds" -rss_limit_mb=2560 -timeout=20 \
  -print_final_stats=1 -artifact_prefix="$findings/" "${inputs[@]}"
