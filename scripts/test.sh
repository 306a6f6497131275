#!/bin/sh
# Installs what is missing, builds everything with AddressSanitizer and
# UndefinedBehaviorSanitizer, and runs every test (under Xvfb when there is no display).
# Extra arguments go to ctest, e.g. scripts/test.sh -L VxCommon
set -e
. "$(dirname "$0")/env.sh"
"$REPO_ROOT/scripts/install-deps.sh"
cmake -S "$REPO_ROOT" -B "$REPO_ROOT/build/test" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVX_SANITIZE=ON -DVX_BUILD_TESTS=ON
cmake --build "$REPO_ROOT/build/test" -j"$JOBS"

# Test processes spend part of their time waiting on timers and displays, so a few more of them
# than there are cores keep the cores busy.
TEST_JOBS="${TEST_JOBS:-$(( JOBS + (JOBS + 1) / 2 ))}"

if [ -n "$DISPLAY" ]; then
  ctest --test-dir "$REPO_ROOT/build/test" --output-on-failure -j"$TEST_JOBS" "$@"
else
  xvfb-run -a -s "-screen 0 1280x1024x24" ctest --test-dir "$REPO_ROOT/build/test" --output-on-failure -j"$TEST_JOBS" "$@"
fi
