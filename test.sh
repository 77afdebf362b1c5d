#!/usr/bin/env bash
# Installs what is missing, builds and runs the whole test suite.
#   ./test.sh             release build, every test
#   ./test.sh --sanitize  AddressSanitizer + UndefinedBehaviorSanitizer build, every test
#   ./test.sh --tsan      ThreadSanitizer build, the tests labelled "threads"
# Extra arguments after the flavour go to ctest (for example -R Presets).
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
flavour=release
case "${1:-}" in
  --sanitize) flavour=sanitize; shift ;;
  --tsan)     flavour=tsan; shift ;;
esac
"$root/scripts/setup.sh"
dir=$("$root/scripts/build.sh" "$flavour")
ctest_args=(--test-dir "$dir" --output-on-failure -j"$(nproc)")
case "$flavour" in
  sanitize)
    export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1"
    export LSAN_OPTIONS="suppressions=$root/scripts/lsan.supp:print_suppressions=0"
    export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1" ;;
  tsan)
    export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:suppressions=$root/scripts/tsan.supp"
    ctest_args+=(-L threads) ;;
esac
ctest "${ctest_args[@]}" "$@"
