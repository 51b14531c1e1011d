#!/usr/bin/env bash
# Installs what the tests need, builds everything and runs the whole test
# suite headless. With --sanitize, also builds and runs the tests under
# AddressSanitizer and UndefinedBehaviorSanitizer (build-asan/).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/install-deps.sh"

export QT_QPA_PLATFORM=offscreen
jobs="$(nproc)"

cmake -S "$root" -B "$root/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$root/build" -j"$jobs"
ctest --test-dir "$root/build" --output-on-failure -j"$jobs"

if [ "${1:-}" = "--sanitize" ]; then
  cmake -S "$root" -B "$root/build-asan" -DCMAKE_BUILD_TYPE=Debug \
    -DQUILLORY_SANITIZE=ON -DQUILLORY_BUILD_BENCH=OFF >/dev/null
  cmake --build "$root/build-asan" -j"$jobs"
  # Qt and fontconfig keep caches for the life of the process: leaks are not
  # what this run looks for.
  ASAN_OPTIONS=detect_leaks=0:abort_on_error=1 \
  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    ctest --test-dir "$root/build-asan" --output-on-failure -j"$jobs"
fi
