#!/bin/sh
# Starts each program of a build folder on its simulated device, waits (bounded) for its main
# window (for Orrinet, goes on from its welcome and login as a guest to the unit's window), asks
# it to quit and checks that it ended cleanly: exit status 0 and no sanitizer report on its
# error output. A program that is not built yet is skipped with a line saying so.
#
#   scripts/smoke.sh [--build DIR] [PROGRAM...]
#
#   --build DIR   the build folder to look in (default build/release)
#   PROGRAM       Orrinet and/or Lyrel (default: both)
#
# Environment:
#   SMOKE_WINDOW_TIMEOUT  seconds to wait for the main window (default 90)
#   SMOKE_QUIT_TIMEOUT    seconds to wait for the program to end once asked (default 30)
#
# Started as root, it starts the programs as an ordinary account, as scripts/test.sh runs the
# tests (VX_TEST_USER, default vxtest).
#
# The program runs with a home and XDG folders of its own (no settings, no earlier state, no
# running instance to hand over to) and without
# a display it runs under Xvfb. It is asked to quit with SIGINT, which JUCE turns into the
# application's own quit on Linux.
set -e
. "$(dirname "$0")/env.sh"

BUILD="$REPO_ROOT/build/release"
PROGRAMS=""
while [ $# -gt 0 ]; do
  case "$1" in
    --build) BUILD="$2"; shift 2 ;;
    -h|--help) sed -n '2,20p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    Orrinet|Lyrel) PROGRAMS="$PROGRAMS $1"; shift ;;
    *) echo "smoke: unknown argument '$1' (see --help)" >&2; exit 2 ;;
  esac
done
[ -n "$PROGRAMS" ] || PROGRAMS="Orrinet Lyrel"
[ -d "$BUILD" ] && BUILD="$(cd "$BUILD" && pwd)"
WINDOW_TIMEOUT="${SMOKE_WINDOW_TIMEOUT:-90}"
QUIT_TIMEOUT="${SMOKE_QUIT_TIMEOUT:-30}"

find_binary() { find_program_binary "$BUILD" "$1"; }

# The programs' users are not root: started as root, the programs start as the test account,
# as the tests run (scripts/test-user.sh).
. "$REPO_ROOT/scripts/test-user.sh"
if test_user_switches; then
  test_user_prepare
  test_user_reach "$BUILD"
  status=0
  as_test_user "$REPO_ROOT/scripts/smoke.sh" --build "$BUILD" $PROGRAMS || status=$?
  exit "$status"
fi

# Everything below needs an X display: take a private one when there is none.
if [ -z "$DISPLAY" ]; then
  needed=0
  for p in $PROGRAMS; do [ -n "$(find_binary "$p")" ] && needed=1; done
  if [ "$needed" = 1 ]; then
    exec xvfb-run -a -s "-screen 0 1280x1024x24" "$0" --build "$BUILD" $PROGRAMS
  fi
fi

test_user_describe "Smoke starts"

# Waits for a visible window of the process; prints its id. Fails when the process ends first
# or the time runs out.
wait_for_window() {
  pid="$1"
  deadline=$(( $(date +%s) + WINDOW_TIMEOUT ))
  while [ "$(date +%s)" -lt "$deadline" ]; do
    kill -0 "$pid" 2>/dev/null || return 1
    window="$(xdotool search --onlyvisible --pid "$pid" 2>/dev/null | head -n 1 || true)"
    if [ -n "$window" ]; then
      echo "$window"
      return 0
    fi
    sleep 0.5
  done
  return 1
}

# wait_until <command>...: until the command succeeds, at most WINDOW_TIMEOUT seconds.
wait_until() {
  until_deadline=$(( $(date +%s) + WINDOW_TIMEOUT ))
  until "$@"; do
    [ "$(date +%s)" -lt "$until_deadline" ] || return 1
    sleep 0.5
  done
}

# has_focus <window>: the window has the keyboard (keys typed go to it).
has_focus() { [ "$(xdotool getwindowfocus 2>/dev/null)" = "$1" ]; }

# shows_other <pid> <window>: a visible window of the process other than the one given; prints
# its id.
shows_other() {
  for other in $(xdotool search --onlyvisible --pid "$1" 2>/dev/null); do
    [ "$other" = "$2" ] || { echo "$other"; return 0; }
  done
  return 1
}

# unit_window <pid>: the visible window of the simulated Orvel; prints its id.
unit_window() { xdotool search --all --onlyvisible --pid "$1" --name "Orvel" 2>/dev/null | head -n 1 | grep .; }

# Orrinet, as a user does on a first start: closes the welcome (Escape), goes on as a guest in
# the login (Shift+Tab from its first field wraps to its last button, Guest; Return presses it),
# and waits for the unit's window, which opens by itself once the unit is racked. Prints the
# unit window's id; fails when a step does not come.
open_unit_window() {
  pid="$1" welcome="$2"
  wait_until has_focus "$welcome" || return 1
  xdotool key Escape
  login=""
  wait_until eval 'login="$(shows_other "$pid" "$welcome")"' || return 1
  wait_until has_focus "$login" || return 1
  xdotool key shift+Tab Return
  unit=""
  wait_until eval 'unit="$(unit_window "$pid")"' || return 1
  echo "$unit"
}

# Sends SIGINT and waits for the end; the exit status, or 124 when it would not end.
quit_and_wait() {
  pid="$1"
  kill -INT "$pid" 2>/dev/null || true
  waited=0
  while kill -0 "$pid" 2>/dev/null; do
    if [ "$waited" -ge $(( QUIT_TIMEOUT * 10 )) ]; then
      kill -KILL "$pid" 2>/dev/null || true
      wait "$pid" 2>/dev/null || true
      return 124
    fi
    sleep 0.1
    waited=$(( waited + 1 ))
  done
  status=0
  wait "$pid" || status=$?
  return "$status"
}

failures=0
for program in $PROGRAMS; do
  binary="$(find_binary "$program")"
  if [ -z "$binary" ]; then
    echo "smoke: $program is not built in $BUILD yet: skipped"
    continue
  fi

  # The program's own settings beyond its device and service, as NAME=value, in "$@".
  set --
  case "$program" in
    # Orrinet's first windows are its welcome and login; its web service is pointed at a closed
    # port of this computer, so nothing leaves the machine and a login would go on offline.
    Orrinet)
      device="VX_SIMULATED_UNITS=orvel"; service="VX_WEB_SERVICE_URL=http://127.0.0.1:9/ws/"
      # The unit's window draws through OpenGL; the sanitised program keeps its GL driver
      # loaded to the end, so the leak check at exit sees the driver's own blocks as kept
      # (cmake/LeakSanitizer.supp). It runs as a user starts it, with nothing preloaded.
      set -- "LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$REPO_ROOT/cmake/LeakSanitizer.supp}"
      ;;
    Lyrel) device="LYREL_SIMULATED_INTERFACE=lyrel"; service="LYREL_SOFTWARE_FEED_URL=http://127.0.0.1:9/lyrel.json" ;;
  esac

  home="$(mktemp -d)"
  log="$home/stderr.txt"
  # A runtime folder of its own too, and meeting folders of its own (a folder standing for "/"
  # in "/run/user/<uid>" and "/tmp", taken by a program run from its build folder), so a copy
  # already running for this user is neither reached nor disturbed.
  mkdir -m 700 "$home/run"
  echo "smoke: starting $program ($device) from $binary"
  # The program's own settings go to the scratch home; sanitizer reports go to its error output.
  (
    cd "$BUILD"
    exec env HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_DATA_HOME="$home/.local/share" \
      XDG_CACHE_HOME="$home/.cache" XDG_RUNTIME_DIR="$home/run" \
      VX_INSTANCE_ROOT="$home/system" LYREL_INSTANCE_ROOT="$home/system" \
      "$device" "$service" \
      ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0}" \
      UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1}" "$@" \
      "$binary" >"$home/stdout.txt" 2>"$log"
  ) &
  pid=$!

  problem=""
  if window="$(wait_for_window "$pid")"; then
    echo "smoke: $program shows window $window \"$(xdotool getwindowname "$window" 2>/dev/null || true)\""
  elif kill -0 "$pid" 2>/dev/null; then
    problem="no main window within $WINDOW_TIMEOUT s"
  else
    problem="ended before it showed a window"
  fi
  # The unit's window draws through OpenGL, whose set-up and end a start that stops at the
  # login never reaches.
  if [ -z "$problem" ] && [ "$program" = Orrinet ]; then
    if unit="$(open_unit_window "$pid" "$window")"; then
      echo "smoke: Orrinet shows the unit's window $unit \"$(xdotool getwindowname "$unit" 2>/dev/null || true)\""
    else
      problem="no unit window within $WINDOW_TIMEOUT s of each step (welcome, login as a guest)"
    fi
  fi

  status=0
  quit_and_wait "$pid" || status=$?
  if [ -z "$problem" ] && [ "$status" -eq 124 ]; then
    problem="did not quit within $QUIT_TIMEOUT s of SIGINT"
  elif [ -z "$problem" ] && [ "$status" -ne 0 ]; then
    problem="exit status $status"
  elif [ "$status" -ne 0 ] && [ "$status" -ne 124 ]; then
    problem="$problem (exit status $status)"
  fi
  if grep -q -E "ERROR: (AddressSanitizer|LeakSanitizer)|runtime error:|WARNING: ThreadSanitizer" "$log"; then
    problem="${problem:+$problem; }sanitizer report"
  fi

  if [ -n "$problem" ]; then
    echo "smoke: $program FAILED: $problem. Its error output:"
    sed 's/^/  | /' "$log"
    failures=$((failures + 1))
  else
    echo "smoke: $program started, showed its window and quit cleanly"
  fi
  rm -rf "$home"
done

[ "$failures" -eq 0 ]
