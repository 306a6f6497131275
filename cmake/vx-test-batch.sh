#!/bin/bash
# Runs the tests of one GoogleTest binary in batches, one process for many tests, and reports
# each test to ctest on its own (registered by cmake/VxTestBatches.cmake).
#
#   vx-test-batch.sh run <folder> <binary> <test>...
#       The batch, a ctest fixture: runs the tests in as few processes as it can. The test main
#       (TestSupport) writes each test's output and verdict to the run's folder in <folder>
#       (see below). A process that ends inside a test (a crash, a sanitizer report, the
#       per-test time limit, a verdict the test main could not write) gives that test its
#       verdict, with what the process wrote to the batch's log once the test had begun, and the
#       batch goes on in a new process with the tests after it. A process that fails outside any
#       test (a leak found at exit, a fault in a destructor or a suite's set-up) belongs to no
#       one test: the tests it ran lose their verdicts and run alone.
#   vx-test-batch.sh report <folder> <binary> <test> <ctest name>
#       One test as ctest sees it: prints what the test printed in its batch and passes or fails
#       as it did. A test without a verdict from this ctest run (its batch was left out, could
#       not tell, or the verdict was reported already and ctest repeats the test) runs alone, in
#       a process of its own, as a test run by name always could.
#   vx-test-batch.sh alone <binary> <argument>...
#       A test registered to run alone: the binary in a process of its own, its exit status.
#
# Each test process gets a folder of its own in the temporary folder, made here and removed
# once the process has ended, however it ended: the test main makes the process's temporary
# folder in it and closes the folder to writing (see TestSupport's TestMain.cpp), so a process
# that crashed, was ended at its time limit or ended itself would leave it behind, and its
# owner could not remove it with rm -r.
#
# A runner ended from outside (SIGTERM, SIGHUP, or SIGINT to its process group as Ctrl+C sends
# it) ends its test process and removes the folder before it ends. One ended outright (SIGKILL,
# as ctest ends a test at its time limit) cannot: the runner and its process hold a lock on
# their folder, and a later runner of the same user removes every such folder whose lock is
# free, once the process too has ended.
#
# A verdict counts only in the ctest run that made it: the batch notes the run (ctest's process,
# told apart from a later one by its start time; VX_TEST_BATCH_RUN stands for it when set), so
# results left by an earlier run are never reported. Each run keeps its results in a folder of
# its own inside <folder>, named after ctest's process: two runs in one build folder at once
# (a label run while the whole suite runs) never clear, read or judge each other's. A batch
# removes the folders of runs whose ctest has ended.
set -u

# The test process running now and its folder, for stop.
child="" own=""

# remove_own: removes the folder of the process that ran last, writable again first.
remove_own() {
  if [ -n "$own" ]; then
    chmod -R u+rwX "$own" 2>/dev/null
    rm -rf "$own"
    own=""
  fi
}

# run_process <command>...: runs a test process in a folder of its own; its exit status.
run_process() {
  local status lock
  sweep
  own=$(mktemp -d "${TMPDIR:-/tmp}/vxp-XXXXXX") || own=""
  if [ -n "$own" ]; then
    # Held by the runner and the process: marked only once locked, so that a later runner never
    # takes a folder being made for one that is left.
    exec {lock}<"$own"
    flock -n "$lock" && : >"$own/runner"
  fi
  # In the background, so that a signal is taken at once (bash runs a trap only once the
  # command in the foreground has ended), with SIGINT and SIGQUIT as in the foreground (a
  # command in the background would ignore them) and the runner's standard input.
  (
    trap - INT QUIT
    export VX_TEST_PROCESS_FOLDER=$own
    exec "$@"
  ) <&0 &
  child=$!
  wait "$child"
  status=$?
  child=""
  [ -z "$own" ] || exec {lock}<&-
  remove_own
  return $status
}

# stop <status>: ends the test process (asked first, killed when it does not end within 10 s),
# removes its folder and ends the runner.
stop() {
  trap '' INT TERM HUP
  if [ -n "$child" ]; then
    kill -TERM "$child" 2>/dev/null
    local i=0
    while kill -0 "$child" 2>/dev/null && [ $i -lt 100 ]; do
      sleep 0.1
      i=$((i + 1))
    done
    kill -KILL "$child" 2>/dev/null
    wait "$child" 2>/dev/null
  fi
  remove_own
  exit "$1"
}
trap 'stop 130' INT
trap 'stop 143' TERM
trap 'stop 129' HUP

# sweep: removes the folders of test processes whose runner was ended outright and whose
# process has ended too (marked by a runner, no longer locked); once per runner that starts a
# process, not for each test it only reports.
swept=""
sweep() {
  local left
  [ -z "$swept" ] || return 0
  swept=1
  for left in "${TMPDIR:-/tmp}"/vxp-*; do
    if [ -d "$left" ] && [ ! -L "$left" ] && [ -O "$left" ] && [ -e "$left/runner" ]; then
      flock -n "$left" sh -c 'chmod -R u+rwX "$1" 2>/dev/null; rm -rf "$1"' sh "$left" 2>/dev/null
    fi
  done
}

if [ "$1" = alone ]; then
  shift
  run_process "$@"
  exit
fi

mode=$1 runs=$2 binary=$3
shift 3

# start_time <pid>: when the process started (field 22 of its stat; the fields are counted after
# the command name, which may hold spaces and ends with the last ')'); fails when it is gone or
# cannot be read.
start_time() {
  local stat
  stat=$(cat "/proc/$1/stat" 2>/dev/null) || return 1
  set -- ${stat##*) }
  printf '%s' "${20}"
}

# The ctest run: its process, told apart from a later one with the same id by its start time
# (0 when it cannot be read).
owner="$PPID.$(start_time "$PPID" || printf 0)"
if [ -n "${VX_TEST_BATCH_RUN:-}" ]; then
  this_run=$VX_TEST_BATCH_RUN
  folder=$runs/$owner.${VX_TEST_BATCH_RUN//[^A-Za-z0-9_-]/_}
else
  this_run=$owner
  folder=$runs/$owner
fi

file_of() { printf '%s/%s' "$folder" "${1//\//\~}"; }

same_run() { [ -f "$folder/run" ] && [ "$(cat "$folder/run")" = "$this_run" ]; }

# run_ended <name of a run's folder>: the ctest process it is named after has ended (another
# process may have its id since).
run_ended() {
  local pid=${1%%.*} rest=${1#*.} now
  [ -d "/proc/$pid" ] || return 0
  now=$(start_time "$pid") || return 1
  [ "${rest%%.*}" != 0 ] && [ "$now" != "${rest%%.*}" ]
}

# sweep_runs: removes the results of runs that have ended, and the files the batch kept here
# when all runs shared the folder.
sweep_runs() {
  local left name
  for left in "$runs"/*; do
    name=${left##*/}
    if [ -L "$left" ] || [ -f "$left" ]; then
      rm -f "$left"
    elif [ -d "$left" ] && [[ $name =~ ^[0-9]+\.[0-9]+(\..*)?$ ]] && [ "$left" != "$folder" ] && run_ended "$name"; then
      rm -rf "$left"
    fi
  done
}

if [ "$mode" = report ]; then
  test=$1 name=${2:-$1}
  f=$(file_of "$test")
  reason="its batch did not run in this ctest run"
  if same_run; then
    if [ -f "$f.status" ]; then
      verdict=$(cat "$f.status")
      # Reported once: should ctest run the test again (--repeat), it runs alone.
      mv -f "$f.status" "$f.reported"
      cat "$f.out" 2>/dev/null
      case $verdict in
        passed | skipped) exit 0 ;;
      esac
      echo
      if [ -s "$f.before" ]; then
        echo "In its batch's process it ran after: $(cat "$f.before")"
      fi
      echo "The batch's log: $folder/batch.log"
      echo "To run it alone: ctest -R '^$name\$' -FA '.*' (or VX_TEST_BATCH_SIZE=1)"
      exit 1
    elif [ -f "$f.alone" ]; then
      reason=$(cat "$f.alone")
    elif [ -f "$f.reported" ]; then
      reason="its verdict from the batch was reported already (a repeat)"
    else
      reason="its batch gave it no verdict"
    fi
  fi
  echo "[ ALONE    ] $test: $reason; it runs in a process of its own"
  run_process "$binary" --gtest_filter="$test"
  exit
fi

[ "$mode" = run ] || { echo "vx-test-batch.sh: unknown mode $mode" >&2; exit 2; }

# ctest runs a fixture again when it repeats it (--repeat): once per ctest run is enough.
if same_run; then
  echo "This batch ran already in this ctest run."
  exit 0
fi
sweep_runs
rm -rf "$folder"
mkdir -p "$folder"
log=$folder/batch.log
# Sanitizer reports end the process with a status of their own, told apart from failed tests.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}exitcode=86"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:+$UBSAN_OPTIONS:}exitcode=86"
export LSAN_OPTIONS="${LSAN_OPTIONS:+$LSAN_OPTIONS:}exitcode=86"
export VX_TEST_RESULTS="$folder"

describe() {
  case $1 in
    85) echo "a verdict the test main could not write (exit status 85)" ;;
    86) echo "a sanitizer report (exit status 86)" ;;
    124) echo "the time limit (exit status 124)" ;;
    *) if [ "$1" -gt 128 ]; then echo "signal $(kill -l $(($1 - 128)) 2>/dev/null || echo $(($1 - 128)))"; else echo "exit status $1"; fi ;;
  esac
}

# log_after <test> <its output file>: what the test's process wrote to the batch's log once the
# test had begun (gtest's own line for its start is written there, just before the test's output
# goes to a file of its own), less what its output holds already: a program the test started,
# the last words of a process that ended, a verdict the test main could not write. The log goes
# with the run, so a failure must carry it. The last 40 lines, each cut at 400 bytes.
log_after() {
  LC_ALL=C awk -v start="[ RUN      ] $1" -v out="$2" -v logfile="$log" '
    FILENAME == out { if ($0 != "") kept[$0] = 1; next }
    { plain = $0; gsub(/\033\[[0-9;]*m/, "", plain) }
    !begun && plain == start { begun = 1; next }
    begun && $0 != "" && !($0 in kept) { line[n % 40] = length($0) > 400 ? substr($0, 1, 400) "..." : $0; n++ }
    END {
      if (n == 0) exit
      first = n > 40 ? n - 40 : 0
      printf "\nWhat its process wrote outside the test'"'"'s own output after the test began (%s%s):\n", \
             (first > 0 ? "the last 40 of " n " lines of " : "from "), logfile
      for (i = first; i < n; i++) print line[i % 40]
    }' "$2" "$log"
}

# Marks tests to run alone when reported, saying why.
run_alone() {
  local why=$1 test
  shift
  for test in "$@"; do
    f=$(file_of "$test")
    rm -f "$f.status"
    printf '%s' "$why" >"$f.alone"
  done
}

pending=("$@")
process=0
while [ ${#pending[@]} -gt 0 ]; do
  process=$((process + 1))
  filter=$(IFS=:; printf '%s' "${pending[*]}")
  echo "vx-test-batch: process $process runs ${#pending[@]} tests from ${pending[0]} on" >>"$log"
  run_process "$binary" --gtest_filter="$filter" >>"$log" 2>&1
  status=$?

  # ended: a test ended the process (a crash, a sanitizer report or its time limit).
  ran=() next=() failed=0 ended=0
  for test in "${pending[@]}"; do
    f=$(file_of "$test")
    if [ $ended = 0 ] && [ -f "$f.status" ]; then
      case $(cat "$f.status") in
        failed) failed=1 ;;
        timeout)
          ended=1
          [ ! -f "$f.out" ] || log_after "$test" "$f.out" >>"$f.out"
          ;;
      esac
    elif [ $ended = 0 ] && [ -f "$f.out" ]; then
      ended=1
      if [ $status = 85 ]; then
        printf '\n[ NO VERDICT ] %s: its test process could not write the verdict of the test and ended (exit status 85)\n' "$test" >>"$f.out"
      else
        printf '\n[ CRASHED  ] %s: its test process ended during the test (%s)\n' "$test" "$(describe $status)" >>"$f.out"
      fi
      log_after "$test" "$f.out" >>"$f.out"
      echo crashed >"$f.status"
    else
      next+=("$test")
      continue
    fi
    if [ "$(cat "$f.status")" != passed ] && [ "$(cat "$f.status")" != skipped ] && [ ${#ran[@]} -gt 0 ]; then
      printf '%s' "${ran[*]}" >"$f.before"
    fi
    ran+=("$test")
  done
  echo "vx-test-batch: process $process ran ${#ran[@]} tests and ended with $(describe $status)" >>"$log"

  if [ ${#ran[@]} -eq 0 ]; then
    # Nothing to go on with (the process failed before its first test): the rest run alone.
    run_alone "its batch's process ended before it started ($(describe $status), see $log)" "${next[@]}"
    break
  fi
  if [ $ended = 0 ] && [ $status -ne $failed ]; then
    # The process failed outside any test: none of its tests can be blamed, each runs alone.
    run_alone "its batch's process ran it, then failed outside any test ($(describe $status), see $log)" "${ran[@]}"
  fi
  pending=("${next[@]}")
done
printf '%s' "$this_run" >"$folder/run"
grep '^vx-test-batch:' "$log"
exit 0
