#!/bin/sh
# Installs what is missing, builds everything with AddressSanitizer and
# UndefinedBehaviorSanitizer, and runs every test (under Xvfb when there is no display).
# Extra arguments go to ctest, e.g. scripts/test.sh -L VxCommon
#
# Started as root, it installs and builds as root and runs the tests as an ordinary account
# (VX_TEST_USER, default vxtest; see scripts/test-user.sh), on a display of that account's own.
set -e
. "$(dirname "$0")/env.sh"
. "$REPO_ROOT/scripts/test-user.sh"
"$REPO_ROOT/scripts/install-deps.sh"
BUILD_DIR="$REPO_ROOT/build/test"
cmake -S "$REPO_ROOT" -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVX_SANITIZE=ON -DVX_BUILD_TESTS=ON
cmake --build "$BUILD_DIR" -j"$JOBS"

# Test processes spend part of their time waiting on timers and displays, so a few more of them
# than there are cores keep the cores busy.
TEST_JOBS="${TEST_JOBS:-$(( JOBS + (JOBS + 1) / 2 ))}"

if test_user_switches; then
  test_user_prepare
  # ctest lists a binary's tests again when the binary is newer than its list: done here, by
  # the account that builds, so the test account writes nothing beside the binaries.
  ctest --test-dir "$BUILD_DIR" -N >/dev/null
  # What the tests write in the build folder: ctest's record (Testing) and the batches'
  # results and logs (<binary>_batches, beside each binary).
  test_user_writable "$BUILD_DIR/Testing"
  find "$BUILD_DIR" -name '*_batches_include.cmake' | while IFS= read -r include; do
    test_user_writable "${include%_include.cmake}"
  done
fi
test_user_describe "Tests"

if [ -n "$DISPLAY" ] && ! test_user_switches; then
  ctest --test-dir "$BUILD_DIR" --output-on-failure -j"$TEST_JOBS" "$@"
else
  as_test_user xvfb-run -a -s "-screen 0 1280x1024x24" ctest --test-dir "$BUILD_DIR" --output-on-failure -j"$TEST_JOBS" "$@"
fi
