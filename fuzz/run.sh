#!/bin/sh
# Builds the fuzz targets with clang in build/fuzz and runs each for the given number of
# seconds (default 60), starting from the seed files under fuzz/corpus.
#   fuzz/run.sh [seconds] [target...]
# Targets: fuzz_kop_reader fuzz_firmware_package fuzz_uac_descriptors fuzz_lyrel_documents
#          fuzz_guarded_xml fuzz_update_feed fuzz_web_replies fuzz_hid_reports fuzz_pictures
set -e
. "$(dirname "$0")/../scripts/env.sh"
SECONDS_PER_TARGET="${1:-60}"
[ $# -gt 0 ] && shift
TARGETS="${*:-fuzz_kop_reader fuzz_firmware_package fuzz_uac_descriptors fuzz_lyrel_documents fuzz_guarded_xml fuzz_update_feed fuzz_web_replies fuzz_hid_reports fuzz_pictures}"
BUILD="$REPO_ROOT/build/fuzz"

# Each file on its own: the batches are checked with g++ only.
cmake -S "$REPO_ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DVX_BUILD_TESTS=OFF -DVX_BUILD_FUZZERS=ON -DVX_UNITY_BUILD=OFF
# shellcheck disable=SC2086
cmake --build "$BUILD" -j"$JOBS" --target $TARGETS

# JUCE is not instrumented (but for its picture decoders), so containers shared with it would
# give false alarms.
export ASAN_OPTIONS="detect_container_overflow=0:detect_leaks=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
for target in $TARGETS; do
  case "$target" in
    fuzz_kop_reader) seeds="$REPO_ROOT/fuzz/corpus/kop" ;;
    fuzz_firmware_package) seeds="$REPO_ROOT/fuzz/corpus/firmware" ;;
    fuzz_uac_descriptors) seeds="$REPO_ROOT/fuzz/corpus/uac" ;;
    fuzz_lyrel_documents) seeds="$REPO_ROOT/fuzz/corpus/lyrel-documents" ;;
    fuzz_guarded_xml) seeds="$REPO_ROOT/fuzz/corpus/guarded-xml" ;;
    fuzz_update_feed) seeds="$REPO_ROOT/fuzz/corpus/update-feed" ;;
    fuzz_web_replies) seeds="$REPO_ROOT/fuzz/corpus/web-replies" ;;
    fuzz_hid_reports) seeds="$REPO_ROOT/fuzz/corpus/hid-reports" ;;
    fuzz_pictures) seeds="$REPO_ROOT/fuzz/corpus/pictures" ;;
    *) seeds="" ;;
  esac
  work="$BUILD/corpus-$target"
  mkdir -p "$work"
  echo "== $target for $SECONDS_PER_TARGET s"
  "$BUILD/fuzz/$target" -max_total_time="$SECONDS_PER_TARGET" -max_len=65536 -timeout=10 \
    -rss_limit_mb=2048 -artifact_prefix="$BUILD/$target-" "$work" $seeds
done
