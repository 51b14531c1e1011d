#!/usr/bin/env bash
# Installs what the tests need, builds everything and runs the whole test
# suite headless. With --sanitize, also builds and runs the tests under
# AddressSanitizer and UndefinedBehaviorSanitizer (build-asan/), then fuzzes.
# With --fuzz (implied by --sanitize), builds the libFuzzer targets with clang
# (build-fuzz/) and runs each for $QUILLORY_FUZZ_SECONDS (60) seconds; a
# crash or a failed invariant fails the run and leaves its input in
# build-fuzz/findings/.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/install-deps.sh"

export QT_QPA_PLATFORM=offscreen
jobs="$(nproc)"
# A compiler cache makes the second and later builds of a machine quick.
if command -v ccache >/dev/null; then
  export CMAKE_CXX_COMPILER_LAUNCHER=ccache CMAKE_C_COMPILER_LAUNCHER=ccache
  # The same sources in another clone hit the same cache.
  export CCACHE_BASEDIR="$root" CCACHE_NOHASHDIR=true
fi

cmake -S "$root" -B "$root/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$root/build" -j"$jobs"
ctest --test-dir "$root/build" --output-on-failure -j"$jobs"

mode="${1:-}"
if [ "$mode" = "--sanitize" ]; then
  cmake -S "$root" -B "$root/build-asan" -DCMAKE_BUILD_TYPE=Debug \
    -DQUILLORY_SANITIZE=ON -DQUILLORY_BUILD_BENCH=OFF >/dev/null
  cmake --build "$root/build-asan" -j"$jobs"
  # Qt and fontconfig keep caches for the life of the process: leaks are not
  # what this run looks for.
  ASAN_OPTIONS=detect_leaks=0:abort_on_error=1 \
  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    ctest --test-dir "$root/build-asan" --output-on-failure -j"$jobs"
fi

if [ "$mode" = "--sanitize" ] || [ "$mode" = "--fuzz" ]; then
  CC=clang CXX=clang++ cmake -S "$root" -B "$root/build-fuzz" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DQUILLORY_FUZZ=ON -DQUILLORY_BUILD_TESTS=OFF -DQUILLORY_BUILD_BENCH=OFF >/dev/null
  targets=(decode layout font regexp update pluginsini epub)
  cmake --build "$root/build-fuzz" -j"$jobs" --target "${targets[@]/#/fuzz_}"
  seconds="${QUILLORY_FUZZ_SECONDS:-60}"
  for t in "${targets[@]}"; do
    work="$root/build-fuzz/corpus/$t"
    findings="$root/build-fuzz/findings/$t"
    mkdir -p "$work" "$findings"
    echo "fuzzing $t for ${seconds}s"
    # New inputs go to the working corpus; the kept seeds and regressions are
    # read from the source tree.
    ASAN_OPTIONS=detect_leaks=0 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
      "$root/build-fuzz/fuzz/fuzz_$t" -max_total_time="$seconds" -timeout=25 -rss_limit_mb=4096 \
      -print_final_stats=1 -artifact_prefix="$findings/" "$work" "$root/fuzz/corpus/$t"
  done
fi
