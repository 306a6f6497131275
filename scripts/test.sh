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
  # The checks of the switch to the account itself make accounts and access entries: only root
  # can run them, and as the account they skip. A whole run started as root runs them first,
  # side by side (each with accounts and folders of its own; they spend their time waiting).
  # Through a folder of root's own, so that root writes no log where the account may write.
  if [ $# -eq 0 ]; then
    echo "The checks of the switch to $VX_TEST_USER, run as root:"
    root_checks="$(mktemp -d)"
    trap 'rm -rf "$root_checks"' EXIT
    printf 'subdirs("%s")\n' "$BUILD_DIR/scripts" >"$root_checks/CTestTestfile.cmake"
    test_user_stoppable test_user_session ctest --test-dir "$root_checks" --output-on-failure -j"$TEST_JOBS" || root_checks_failed=1
    rm -rf "$root_checks"
    trap - EXIT
  fi
  test_user_prepare
  # Lists the tests as root and lets the account write the tests' output in the build folder.
  test_user_output "$BUILD_DIR"
fi
test_user_describe "Tests"

# In a session of their own, in the background: a signal to this script (SIGTERM, SIGHUP, or
# SIGINT as Ctrl+C sends it) stops the tests, and everything they started, before the script
# ends and cleans up; should the script be killed outright (SIGKILL), the session stops them.
if [ -n "$DISPLAY" ] && ! test_user_switches; then
  test_user_stoppable as_test_user --own-session ctest --test-dir "$BUILD_DIR" --output-on-failure -j"$TEST_JOBS" "$@"
else
  test_user_stoppable as_test_user --own-session xvfb-run -a -s "-screen 0 1280x1024x24" ctest --test-dir "$BUILD_DIR" --output-on-failure -j"$TEST_JOBS" "$@"
fi
if [ -n "${root_checks_failed:-}" ]; then
  echo "The checks of the switch to $VX_TEST_USER, run as root, failed (above)."
  exit 1
fi
