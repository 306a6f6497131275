#!/bin/bash
# Checks the batch runner (cmake/vx-test-batch.sh, cmake/VxTestBatchesDiscover.cmake) on the
# probe binary (BatchProbe.cpp), whose tests pass, fail, skip, crash, end their process (one after
# lines outside its own output), lose their verdict, hang, leak and carry a '/' in their name.
#
#   batch-runner-check.sh verdicts <driver> <discover script> <probe> <sanitized: 0|1>
#       The driver alone: one batch of every probe test, then each test's report.
#   batch-runner-check.sh ctest <driver> <discover script> <probe> <sanitized: 0|1>
#       The registration under ctest: names, counts, a run of all, a test by name with and
#       without its batch, a repeat, and batches of one.
#   batch-runner-check.sh signals <driver> <discover script> <probe> <sanitized: 0|1>
#       A runner ended from outside while its process hangs in a test: its process and its
#       folder go with it, and what one killed outright leaves goes with a later runner.
set -u
check=$1 driver=$2 discover=$3 probe=$4 sanitized=$5

work=$(mktemp -d)
# A process's temporary folder lies in a folder it may not write in (TestMain.cpp): writable
# again first, should the runner have left one.
trap 'chmod -R u+w "$work" 2>/dev/null; rm -rf "$work"' EXIT
# Ended by a signal (a stopped run of the tests), the folder still goes.
trap 'exit 130' INT
trap 'exit 143' TERM
trap 'exit 129' HUP
# The probe processes make their folders in here, and the runner removes each once its
# process has ended, even one that crashed, ended itself or hung.
export TMPDIR=$work
# The hanging probe waits out this limit; every other stretch of a probe process (its start,
# its exit with the leak check) must stay well inside it on a busy machine too.
export VX_BATCH_PROBE=1 VX_TEST_TIMEOUT=15
failures=0

fail() {
  echo "FAILED: $*"
  failures=$((failures + 1))
}

# no_process_folders <when>: no process left its folder in the temporary folder.
no_process_folders() {
  local left
  left=$(cd "$work" && ls -d vxp-* 2>/dev/null | tr '\n' ' ')
  [ -z "$left" ] || fail "$1: test processes' folders are left in the temporary folder: $left"
}

# expect <what> <output file> <regex>...: the output holds a line matching each.
expect() {
  local what=$1 file=$2
  shift 2
  for pattern in "$@"; do
    grep -qE -- "$pattern" "$file" || { fail "$what: no line matching '$pattern' in:"; sed 's/^/    | /' "$file"; }
  done
}

# report <test> <expected exit status: 0 or "fail"> <regex>...
report() {
  local test=$1 want=$2
  shift 2
  local out=$work/report.out
  bash "$driver" report "$work/batch" "$probe" "$test" "probe.$test" >"$out" 2>&1
  local status=$?
  if [ "$want" = 0 ] && [ $status -ne 0 ]; then
    fail "$test: reported with status $status, expected to pass"
    sed 's/^/    | /' "$out"
  elif [ "$want" = fail ] && [ $status -eq 0 ]; then
    fail "$test: reported as passed, expected to fail"
    sed 's/^/    | /' "$out"
  fi
  expect "$test" "$out" "$@"
}

# run_folder <batch folder> <VX_TEST_BATCH_RUN>: the folder of that run's results in it.
run_folder() { compgen -G "$1/*.$2" | head -1; }

tests=(Probe.Passes Probe.Fails Probe.Skips Probe.Crashes Probe.PassesAfterTheCrash Probe.EndsTheProcess
       Probe.EndsTheProcessAfterALineOutside Probe.LosesItsVerdict Probe.Hangs Probe.PassesAfterTheHang Probe.Leaks
       Named/ProbeParameter.HasASlashInItsName/0)

if [ "$check" = verdicts ]; then
  export VX_TEST_BATCH_RUN=first
  bash "$driver" run "$work/batch" "$probe" "${tests[@]}" >"$work/run.out" 2>&1 || fail "the batch itself failed"
  # One process up to the crash, one up to the test that ends its process, one for each of the
  # test that ends it after lines outside its output, the lost verdict and the hang, one for the
  # rest.
  expect "the batch" "$work/run.out" "process 3 ran 1 tests and ended with exit status 1" \
    "process 4 ran 1 tests and ended with a verdict the test main could not write \(exit status 85\)" \
    "process 5 ran 1 tests and ended with the time limit" "process 6 ran 3 tests"
  first=$(run_folder "$work/batch" first)
  [ -f "$first/Named~ProbeParameter.HasASlashInItsName~0.out" ] || fail "no output file for the test with '/' in its name"
  # Another ctest run in the same build folder runs the same batch before the first reports:
  # each run reports the verdicts of its own batch.
  VX_TEST_BATCH_RUN=other bash "$driver" run "$work/batch" "$probe" Probe.Fails Probe.Passes >"$work/other.out" 2>&1 ||
    fail "the other run's batch failed"

  report Probe.Passes 0 "^\[ RUN      \] Probe.Passes$" "^output of a passing test$" "^\[       OK \] Probe.Passes "
  report Probe.Fails fail "the failure it reports" "^\[  FAILED  \] Probe.Fails " "ran after: Probe.Passes$" \
    "To run it alone: ctest -R '\^probe.Probe.Fails\\\$' -FA"
  report Probe.Skips 0 "^\[  SKIPPED \] Probe.Skips \("
  crashed=("^about to crash$" "^\[ CRASHED  \] Probe.Crashes: its test process ended during the test")
  if [ "$sanitized" = 1 ]; then
    crashed+=("AddressSanitizer: heap-use-after-free" "\(a sanitizer report \(exit status 86\)\)")
  fi
  report Probe.Crashes fail "${crashed[@]}"
  report Probe.PassesAfterTheCrash 0 "^\[       OK \] Probe.PassesAfterTheCrash "
  report Probe.EndsTheProcess fail "^\[ CRASHED  \] Probe.EndsTheProcess: .*\(exit status 3\)" "ran after: Probe.PassesAfterTheCrash$"
  # What the process wrote around the test's own output, which the log it went to does not
  # outlive, comes with the failure: from the test's start on, bounded, and not twice.
  report Probe.EndsTheProcessAfterALineOutside fail \
    "^\[ CRASHED  \] Probe.EndsTheProcessAfterALineOutside: its test process ended during the test \(exit status 1\)" \
    "^the last words of a process, outside the test's output$" "^earlier line 22 outside" "the last 40 of 61 lines of .*batch.log\):$"
  out=$work/report.out
  ! grep -q "^earlier line 21 outside" "$out" || fail "the lines outside the test's output are not bounded"
  [ "$(grep -c "^a line in the test's own output and outside it$" "$out")" = 1 ] || fail "a line of the test's own output is shown again"
  ! grep -q "^\[ RUN      \] Probe.EndsTheProcess$" "$out" || fail "lines from before the test began are shown"
  # A verdict that cannot be written fails the test and says why.
  report Probe.LosesItsVerdict fail \
    "^\[ NO VERDICT \] Probe.LosesItsVerdict: its test process could not write the verdict of the test and ended" \
    "^\[ NO VERDICT \] Probe.LosesItsVerdict passed, but its verdict cannot be written: .*/Probe.LosesItsVerdict.status.part: Is a directory"
  report Probe.Hangs fail "^\[ TIMEOUT  \] Probe.Hangs ran longer than 15 s"
  if [ "$sanitized" = 1 ]; then
    # The leak is found as its process exits: no test of that process can be blamed, so each
    # runs alone.
    report Probe.PassesAfterTheHang 0 "^\[ ALONE    \] Probe.PassesAfterTheHang: its batch's process ran it, then failed outside any test \(a sanitizer report"
    report Probe.Leaks fail "^\[ ALONE    \] Probe.Leaks:" "LeakSanitizer: detected memory leaks"
    report Named/ProbeParameter.HasASlashInItsName/0 0 "^\[ ALONE    \]" "^parameter 7$"
  else
    report Probe.PassesAfterTheHang 0 "^\[       OK \] Probe.PassesAfterTheHang "
    report Probe.Leaks 0 "^\[       OK \] Probe.Leaks "
    report Named/ProbeParameter.HasASlashInItsName/0 0 "^parameter 7$" "^\[       OK \] Named/ProbeParameter.HasASlashInItsName/0 "
  fi

  # Reported once; a repeat in the same run runs the test alone.
  report Probe.Passes 0 "^\[ ALONE    \] Probe.Passes: its verdict from the batch was reported already" "^output of a passing test$"
  VX_TEST_BATCH_RUN=other report Probe.Passes 0 "^\[       OK \] Probe.Passes " "^\[ RUN      \] Probe.Passes$"
  VX_TEST_BATCH_RUN=other report Probe.Fails fail "^\[  FAILED  \] Probe.Fails " "The batch's log: $work/batch/.*other/batch.log"
  # Results of an earlier run are never reported: the test runs alone.
  VX_TEST_BATCH_RUN=second report Probe.Fails fail "^\[ ALONE    \] Probe.Fails: its batch did not run in this ctest run"
  # A fixture repeated in one run does not run its tests again, nor lose their verdicts.
  bash "$driver" run "$work/batch" "$probe" "${tests[@]}" >"$work/run.out" 2>&1
  expect "the batch repeated" "$work/run.out" "ran already in this ctest run"
  [ -f "$first/Probe.Fails.reported" ] || fail "the repeated batch lost the verdicts of the first"
  # The results of a run whose ctest has ended go with the next batch; those of runs still
  # going stay.
  env -u VX_TEST_BATCH_RUN bash -c 'bash "$@"; true' sh "$driver" run "$work/batch" "$probe" Probe.Passes >"$work/ended.out" 2>&1
  ended=$(cd "$work/batch" && ls -d [0-9]*.[0-9]* | grep -E '^[0-9]+\.[0-9]+$')
  [ -n "$ended" ] && [ -f "$work/batch/$ended/run" ] || fail "a run that has ended left no results: $(ls "$work/batch")"
  VX_TEST_BATCH_RUN=third bash "$driver" run "$work/batch" "$probe" Probe.Passes >"$work/third.out" 2>&1
  [ -z "$ended" ] || [ ! -e "$work/batch/$ended" ] || fail "the results of a run that has ended were left: $ended"
  [ -f "$first/Probe.Fails.reported" ] && [ -n "$(run_folder "$work/batch" other)" ] ||
    fail "the results of runs still going were removed: $(ls "$work/batch")"
  no_process_folders "after the batch and the reports"

  # A test run alone, as ALONE or batches of one register it: the runner passes its verdict on.
  for test in Probe.Passes:0 Probe.Fails:1 Probe.EndsTheProcess:3 Probe.Crashes:crash; do
    bash "$driver" alone "$probe" --gtest_filter="${test%:*}" >"$work/alone.out" 2>&1
    status=$?
    case ${test#*:} in
      crash) [ $status -ne 0 ] || fail "${test%:*} alone: passed" ;;
      *) [ $status -eq "${test#*:}" ] || fail "${test%:*} alone: exit status $status, expected ${test#*:}" ;;
    esac
  done
  # A test main that cannot write a test's output or verdict says so, and its process ends
  # there, with a status of its own: it never passes for a clean run.
  VX_TEST_RESULTS=$work/none bash "$driver" alone "$probe" --gtest_filter=Probe.Passes:Probe.Skips >"$work/unwritable.out" 2>&1
  status=$?
  [ $status -eq 85 ] || fail "a test main that cannot write a verdict: exit status $status, expected 85"
  expect "a test main that cannot write" "$work/unwritable.out" \
    "^\[ NO OUTPUT  \] Probe.Passes: its output cannot be written to $work/none/Probe.Passes.out \(No such file or directory\)" \
    "^\[ NO VERDICT \] Probe.Passes passed, but its verdict cannot be written: $work/none/Probe.Passes.status.part: No such file or directory"
  ! grep -q "RUN .*Probe.Skips" "$work/unwritable.out" || fail "a test main that cannot write a verdict went on"
  no_process_folders "after tests run alone"
elif [ "$check" = signals ]; then
  # The hanging probe hangs until it is ended.
  export VX_TEST_TIMEOUT=600 VX_TEST_BATCH_RUN=signals

  # wait_until <what> <command>...: until the command succeeds (bounded).
  wait_until() {
    local what=$1 i=0
    shift
    until "$@"; do
      i=$((i + 1))
      [ $i -lt 600 ] || { fail "no $what within 60 s"; return 1; }
      sleep 0.1
    done
  }
  # group_gone <group>: no process of the group is left but those ended and not yet reaped.
  group_gone() {
    local stat line
    for stat in /proc/[0-9]*/stat; do
      read -r line 2>/dev/null <"$stat" || continue
      # The fields after the name: state, parent, group.
      set -- ${line##*) }
      if [ "${3:-}" = "$group" ] && [ "$1" != Z ]; then
        return 1
      fi
    done
    return 0
  }
  # The probe's process has made its temporary folder in the runner's and started its test.
  in_test() { compgen -G "$work/vxp-*/tmp" >/dev/null && compgen -G "$work/$name/*/Probe.Hangs.out" >/dev/null; }

  # start_hanging <name>: a runner, in a session (and process group) of its own, whose process
  # hangs in its test; $runner is the runner, and the group. Started as ctest starts it: a
  # command started in the background here would ignore SIGINT.
  start_hanging() {
    name=$1
    env --default-signal=INT,QUIT setsid bash "$driver" run "$work/$name" "$probe" Probe.Hangs >"$work/$name.out" 2>&1 &
    runner=$! group=$!
    wait_until "test process of $name in its test" in_test
  }

  # SIGTERM or SIGHUP to the runner alone, as a supervisor or a closed terminal sends it;
  # SIGINT to its whole group, as Ctrl+C in a terminal does.
  for how in TERM:runner HUP:runner INT:group; do
    signal=${how%:*} target=${how#*:}
    start_hanging "$signal"
    case $target in
      runner) kill -"$signal" "$runner" ;;
      group) kill -"$signal" -- "-$group" ;;
    esac
    if ! wait_until "end of the runner and its test process after SIG$signal to the $target" group_gone; then
      kill -KILL -- "-$group"
    fi
    wait "$runner" 2>/dev/null
    no_process_folders "after SIG$signal to the $target"
    chmod -R u+w "$work" 2>/dev/null
    rm -rf "$work"/vxp-*
  done

  # SIGKILL to the runner: its process lives on in its folder, which a later runner leaves to
  # it, and removes once it has ended.
  start_hanging KILL
  left=$(compgen -G "$work/vxp-*")
  kill -KILL "$runner"
  wait "$runner" 2>/dev/null
  bash "$driver" alone "$probe" --gtest_filter=Probe.Passes >"$work/next.out" 2>&1 || fail "a later runner failed"
  [ -d "$left" ] || fail "a later runner removed the folder of a test process still running"
  kill -KILL -- "-$group"
  wait_until "end of the process of the runner killed outright" group_gone
  bash "$driver" alone "$probe" --gtest_filter=Probe.Passes >"$work/next.out" 2>&1 || fail "a later runner failed"
  no_process_folders "after a later runner, once the process of a runner killed outright had ended"
else
  unset VX_TEST_BATCH_RUN
  mkdir -p "$work/tree"
  echo 'include(tests.cmake)' >"$work/tree/CTestTestfile.cmake"
  # register <batch size>: the probe's tests as ctest would list them.
  register() {
    cmake -DBINARY="$probe" -DLABEL=probe -DKEY=probe -DBATCH_SIZE="$1" -DALONE= -DDRIVER="$driver" \
      -DRESULTS="$work/results" -DENVIRONMENT=VX_BATCH_PROBE=1 -DTIMEOUT=15 -DOUTPUT="$work/tree/tests.cmake" \
      -P "$discover" || fail "the tests of the probe could not be registered"
  }
  # run_ctest <name> <ctest arguments>...: output in $work/<name>.out
  run_ctest() {
    local name=$1
    shift
    (cd "$work/tree" && ctest "$@") >"$work/$name.out" 2>&1
  }
  # failed_tests <output>: the names ctest lists as failed, sorted, on one line.
  failed_tests() { sed -n '/^The following tests FAILED:/,$s/^[[:space:]]*[0-9]* - \(probe\.[^ ]*\) (.*$/\1/p' "$1" | sort | tr '\n' ' '; }

  register 4
  run_ctest list -N
  expect "the list" "$work/list.out" "^Total Tests: 15$" "probe.batch.probe#2$" "probe.Named/ProbeParameter.HasASlashInItsName/0$"

  run_ctest all -j3
  expected="probe.Probe.Crashes probe.Probe.EndsTheProcess probe.Probe.EndsTheProcessAfterALineOutside probe.Probe.Fails probe.Probe.Hangs"
  if [ "$sanitized" = 1 ]; then
    expected="$expected probe.Probe.Leaks probe.Probe.LosesItsVerdict "
  else
    expected="$expected probe.Probe.LosesItsVerdict "
  fi
  [ "$(failed_tests "$work/all.out")" = "$expected" ] || { fail "a run of all failed '$(failed_tests "$work/all.out")', expected '$expected'"; sed 's/^/    | /' "$work/all.out"; }
  expect "a run of all" "$work/all.out" "probe.Probe.Skips .*Skipped" "Test +#[0-9]+: probe.Probe.Crashes .*Failed"

  # By name: its batch runs first, then its report.
  run_ctest one -R '^probe\.Probe\.Passes$' -V
  expect "a test by name" "$work/one.out" "tests passed, 0 tests failed out of 2$" "^[0-9]+: \[       OK \] Probe.Passes "
  # By name without its batch: alone.
  run_ctest one-alone -R '^probe\.Probe\.Passes$' -FA '.*' -V
  expect "a test by name alone" "$work/one-alone.out" "tests passed, 0 tests failed out of 1$" \
    "\[ ALONE    \] Probe.Passes: its batch did not run in this ctest run"
  # Repeated: the second time alone.
  run_ctest repeat -R '^probe\.Probe\.Passes$' --repeat until-fail:2 -V
  expect "a repeated test" "$work/repeat.out" "tests passed, 0 tests failed out of 2$" \
    "\[ ALONE    \] Probe.Passes: its verdict from the batch was reported already"
  # A failing test's output names it.
  run_ctest failing -R '^probe\.Probe\.Fails$' --output-on-failure
  expect "a failing test" "$work/failing.out" "^\[  FAILED  \] Probe.Fails " "the failure it reports"
  # So does one whose process ended after a line outside the test's own output: that line too.
  run_ctest outside -R '^probe\.Probe\.EndsTheProcessAfterALineOutside$' --output-on-failure
  expect "a test that ended its process" "$work/outside.out" "^the last words of a process, outside the test's output$"

  # Batches of one: every test in a process of its own, no batches.
  register 1
  run_ctest single-list -N
  expect "the list of single tests" "$work/single-list.out" "^Total Tests: 12$"
  run_ctest single -R 'Probe\.(Passes|Fails|Skips)$'
  [ "$(failed_tests "$work/single.out")" = "probe.Probe.Fails " ] || { fail "single tests failed '$(failed_tests "$work/single.out")'"; sed 's/^/    | /' "$work/single.out"; }
  expect "single tests" "$work/single.out" "probe.Probe.Skips .*Skipped"
  run_ctest single-crash -R 'Probe\.(Crashes|EndsTheProcess)$'
  [ "$(failed_tests "$work/single-crash.out")" = "probe.Probe.Crashes probe.Probe.EndsTheProcess " ] ||
    { fail "single tests failed '$(failed_tests "$work/single-crash.out")'"; sed 's/^/    | /' "$work/single-crash.out"; }
  no_process_folders "after ctest runs"
fi

if [ $failures -gt 0 ]; then
  echo "$failures checks failed"
  exit 1
fi
echo "all checks passed"
