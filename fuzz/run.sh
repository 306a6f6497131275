#!/bin/sh
# Builds the fuzz targets with clang in build/fuzz and runs each for the given number of
# seconds (default 60), starting from its seed files, fuzz/corpus/<target>.
#   fuzz/run.sh [seconds] [target...]
# Targets: every vx_add_fuzzer of fuzz/CMakeLists.txt (build/fuzz/fuzz/targets.txt once
# configured), by default all.
set -e
. "$(dirname "$0")/../scripts/env.sh"
SECONDS_PER_TARGET="${1:-60}"
[ $# -gt 0 ] && shift
BUILD="$REPO_ROOT/build/fuzz"

# Each file on its own: the batches are checked with g++ only.
cmake -S "$REPO_ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DVX_BUILD_TESTS=OFF -DVX_BUILD_FUZZERS=ON -DVX_UNITY_BUILD=OFF
TARGETS="${*:-$(cat "$BUILD/fuzz/targets.txt")}"
# shellcheck disable=SC2086
cmake --build "$BUILD" -j"$JOBS" --target $TARGETS

# JUCE is not instrumented (but for its picture decoders), so containers shared with it would
# give false alarms.
export ASAN_OPTIONS="detect_container_overflow=0:detect_leaks=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
for target in $TARGETS; do
  work="$BUILD/corpus-$target"
  mkdir -p "$work"
  echo "== $target for $SECONDS_PER_TARGET s"
  "$BUILD/fuzz/$target" -max_total_time="$SECONDS_PER_TARGET" -max_len=65536 -timeout=10 \
    -rss_limit_mb=2048 -artifact_prefix="$BUILD/$target-" "$work" "$REPO_ROOT/fuzz/corpus/$target"
done
