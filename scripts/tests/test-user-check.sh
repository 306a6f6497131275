#!/bin/bash
# Checks scripts/test-user.sh, which test.sh and smoke.sh use to run the tests as an ordinary
# account when started as root. Each run is made as test.sh makes it (sourced by /bin/sh, set
# -e), from a copy of the script in a checkout of its own inside a folder closed to others, with
# an account of the check's own, removed at the end with everything given to it.
#
#   test-user-check.sh <source folder> judge       which existing accounts are taken (anyone)
#   test-user-check.sh <source folder> links       no link the account puts is followed by root;
#                                                  the output folders are named and writable
#   test-user-check.sh <source folder> reach       the search entries above the checkout are
#                                                  taken back when the last run ends
#   test-user-check.sh <source folder> accounts    the account made, and existing ones
#   test-user-check.sh <source folder> concurrent  two first runs at once both go through; a
#                                                  signal ends a run waiting for another's set-up
#   test-user-check.sh <source folder> stop        test.sh ended by a signal stops its tests and
#                                                  cleans up
#   test-user-check.sh <source folder> killed      test.sh killed outright (SIGKILL to it or to
#                                                  its process group) ends its tests all the
#                                                  same; its folder goes once nothing uses it
#   test-user-check.sh <source folder> abandoned   the tests' ctest killed alone (SIGKILL): the
#                                                  tests it leaves running end before test.sh
#                                                  cleans up
#   test-user-check.sh <source folder> guard       the first process of the tests' session
#                                                  killed alone (SIGKILL): what is left of the
#                                                  session ends before test.sh cleans up, which
#                                                  fails and says why
#   test-user-check.sh <source folder> cleanup     a run whose folder cannot all be removed: the
#                                                  rest of the clean-up goes on, a failing step
#                                                  is told, the folder stays for a later run
#   test-user-check.sh <source folder> piped       test.sh whose output goes to a reader in its
#                                                  process group, the group ended by a signal:
#                                                  it stops its tests and cleans up all the same
#   test-user-check.sh <source folder> stopped     the stop check ended by a signal, as a
#                                                  stopped test.sh ends its root checks, removes
#                                                  what it made
#   test-user-check.sh <source folder> newlines    a name holding a newline reaches no other file
#
# All but judge need root (they make accounts) and are skipped (77) otherwise, as when the
# suite itself runs as the test account.
set -u
source_dir=$1 check=$2
failures=0

fail() {
  echo "FAILED: $*"
  failures=$((failures + 1))
}

finish() {
  if [ $failures -gt 0 ]; then
    echo "$failures checks failed"
    exit 1
  fi
  echo "all checks passed"
  exit 0
}

if [ "$check" = judge ]; then
  # shellcheck source=../test-user.sh
  . "$source_dir/scripts/test-user.sh"
  # passwd line | verdict (the start of it)
  while IFS='|' read -r line expected; do
    verdict=$(test_user_judge "$line")
    case "$verdict" in
      "$expected"*) ;;
      *) fail "'$line': '$verdict', expected '$expected'" ;;
    esac
  done <<'EOF'
t:x:999:999:runs the tests:/nonexistent:/usr/sbin/nologin|take
t:x:120:120::/:/bin/false|take
t:x:120:120::/:/sbin/nologin|take
vxtest:x:105:110::/var/lib/vxtest:/bin/sh|mend
vxtest:x:105:110::/var/lib/vxtest:|mend
vxtest:x:105:110:a daemon:/var/lib/vxtest:/bin/sh|has the login shell /bin/sh
postgres:x:101:104:PostgreSQL administrator,,,:/var/lib/postgresql:/bin/bash|has the login shell /bin/bash
vxtest:x:105:110::/home/vxtest:/bin/bash|has the login shell /bin/bash
bob:x:1000:1000:Bob,,,:/home/bob:/bin/bash|is no system account
bob:x:1001:1001::/var/lib/bob:/usr/sbin/nologin|is no system account
root:x:0:0:root:/root:/bin/bash|is root
EOF
  finish
fi

if [ "$(id -u)" != 0 ]; then
  echo "The $check check makes accounts: it needs root, and is skipped."
  exit 77
fi

top=$(mktemp -d)
chmod 700 "$top"
checkout=$top/checkout build=$top/checkout/build/test flags=$top/flags wrappers=$top/bin
accounts=()
declare -A pids=()
prefix="vxtc$$"
# The run of test.sh under way (start_tests), what else runs in the background until it is
# stopped (SIGTERM), a process held (SIGSTOP) until it is let go on (SIGCONT), and a file
# system mounted in a run's folder.
testsh="" background=() held="" mounted=""

cleanup() {
  # Lets every step that waits go, and waits for the runs.
  touch "$flags/a" "$flags/b" "$flags/go" "$flags/done" 2>/dev/null
  for pid in "${background[@]}"; do
    if jobs -pr | grep -qx "$pid"; then
      kill -TERM "$pid"
      wait "$pid"
    fi
  done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null; done
  [ -z "$held" ] || kill -CONT "$held" 2>/dev/null
  # A run of test.sh still under way is stopped as a signal stops it, its tests at once (they may
  # ignore SIGTERM): it ends and cleans up before its account goes.
  if [ -n "$testsh" ] && jobs -pr | grep -qx "$testsh"; then
    kill -TERM "$testsh" 2>/dev/null
    [ ! -f "$top/seen/group" ] || end_tests
    wait "$testsh" 2>/dev/null
  fi
  for account in "${accounts[@]}"; do
    if getent passwd "$account" >/dev/null; then
      # What was killed may not be gone yet.
      by $((SECONDS + 10)) "end of the processes of $account" no_processes "$account" >/dev/null
      home=$(getent passwd "$account" | cut -d: -f6)
      userdel "$account" || echo "Could not remove the account $account"
      case "$home" in /var/lib/"$prefix"*) rm -rf "$home" ;; esac
    fi
    rm -f /run/vx-test-user/"$account".*
  done
  [ -z "$mounted" ] || umount "$mounted" || umount -l "$mounted"
  rm -rf "$top"
}
trap cleanup EXIT
# Ended by a signal (a stopped run of test.sh), the accounts and the checkout still go.
trap 'exit 130' INT
trap 'exit 143' TERM
trap 'exit 129' HUP
# Its output goes to ctest, which a stopped run of test.sh stops at the same time: a write there
# then (bash's own note of a command ended by the signal) must not end it (SIGPIPE) before it
# cleans up. Handled, not ignored: what it starts gets the signal as usual.
trap : PIPE

mkdir -p "$checkout/scripts" "$build/sub" "$flags" "$wrappers" "$top/tmp"
chmod 755 "$checkout" "$flags" "$top/tmp"
cp "$source_dir/scripts/test-user.sh" "$checkout/scripts/"
echo 'project(copy)' >"$checkout/CMakeLists.txt"
# What the account cannot read until it is given access: a file, and a folder with a file in it.
echo private >"$checkout/private.txt"
chmod 600 "$checkout/private.txt"
mkdir -m 700 "$checkout/closed"
echo inner >"$checkout/closed/inner.txt"
# A build folder with one binary's batches: its list, made when ctest starts, goes beside it.
echo 'subdirs("sub")' >"$build/CTestTestfile.cmake"
echo "include(\"$build/sub/x_batches_include.cmake\")" >"$build/sub/CTestTestfile.cmake"
printf 'file(WRITE "%s/sub/x_batches_tests_24.cmake" "")\nadd_test(t true)\n' "$build" >"$build/sub/x_batches_include.cmake"
# Root's files the account must never reach.
echo "root's own" >"$top/secret"
chmod 600 "$top/secret"
mkdir -m 700 "$top/rootdir"

# start_run <name> <account> <VX_TEST_USER or ''> <step run as the account>: a run as test.sh
# makes one (the account's name the default one, unless VX_TEST_USER is given; what root
# makes, only root may read), in the background, its output in $top/<name>.out.
start_run() {
  local name=$1 account=$2 named=$3 step=$4
  PATH="$wrappers:$PATH" TMPDIR="$top/tmp" sh -c '
    set -e
    umask 077
    unset VX_TEST_USER
    . "$1/scripts/test-user.sh"
    TEST_USER_DEFAULT=$2
    VX_TEST_USER=${3:-$2}
    REPO_ROOT=$1
    test_user_prepare
    test_user_output "$1/build/test"
    test_user_describe Tests
    as_test_user sh -c "$4"' sh "$checkout" "$account" "$named" "$step" </dev/null >"$top/$name.out" 2>&1 &
  pids[$name]=$!
}

# run <name> <account> <VX_TEST_USER or ''> <step>: the same, waited for; its exit status.
run() {
  start_run "$@"
  wait "${pids[$1]}"
}

# A step that waits (bounded) for a flag, after saying it is ready.
waits_for() { echo "echo ready-$1; i=0; while [ ! -e '$flags/$1' ] && [ \$i -lt 1200 ]; do sleep 0.1; i=\$((i + 1)); done"; }

# by <deadline> <what> <command>: until the command succeeds, at the latest when $SECONDS
# reaches the deadline.
by() {
  local deadline=$1 what=$2
  shift 2
  until "$@"; do
    [ $SECONDS -lt "$deadline" ] || { fail "no $what"; return 1; }
    sleep 0.1
  done
}

# wait_for <what> <command>: until the command succeeds, for two minutes at most.
wait_for() { by $((SECONDS + 120)) "$@"; }

shows() { grep -qs -- "$2" "$top/$1.out"; }

expect_output() {
  local name=$1 pattern
  shift
  for pattern in "$@"; do
    shows "$name" "$pattern" || { fail "$name: no line matching '$pattern' in:"; sed 's/^/    | /' "$top/$name.out"; }
  done
}

expect_status() {
  if [ "$2" != "$3" ]; then
    fail "$1: exit status $2, expected $3:"
    sed 's/^/    | /' "$top/$1.out"
  fi
}

as_account() { runuser -u "$1" -- "${@:2}"; }

# No entry for the account on the folder, nor the mask that came with one.
no_entry_left() {
  local account=$1 folder=$2
  if getfacl -cp "$folder" 2>/dev/null | grep -q "^user:$account:\|^mask::"; then
    fail "$folder keeps an access entry for $account:"
    getfacl -cp "$folder" | sed 's/^/    | /'
  fi
}

# make_stub: a whole run of test.sh in the checkout, with the build made up and a ctest of its
# own: two test processes through the batch runner, each in a folder of its own closed to
# writing as the test main closes it, which hang until they are ended (or end at once once
# $flags/quick is there). Like ctest, it ends at once on SIGTERM and leaves its tests running.
# With $flags/discover it first spends its time finding its tests, until $flags/go; with
# $flags/hold it ends only at $flags/done once its tests have ended. test.sh's process is noted
# as it installs what is missing.
make_stub() {
  mkdir -p "$checkout/cmake" "$top/seen"
  chmod 1777 "$top/seen"
  cp "$source_dir/scripts/test.sh" "$source_dir/scripts/env.sh" "$checkout/scripts/"
  cp "$source_dir/cmake/vx-test-batch.sh" "$checkout/cmake/"
  # shellcheck disable=SC2016 # expanded by the stub
  printf '#!/bin/sh\necho $PPID >%s\n' "'$top/seen/script'" >"$checkout/scripts/install-deps.sh"
  printf '#!/bin/sh\n' >"$wrappers/cmake"
  cat >"$wrappers/xvfb-run" <<'WRAPPER'
#!/bin/sh
while :; do
  case "$1" in -a) shift ;; -s) shift 2 ;; *) break ;; esac
done
exec "$@"
WRAPPER
  cat >"$wrappers/ctest" <<WRAPPER
#!/bin/sh
for argument; do [ "\$argument" != -N ] || exit 0; done
echo \$\$ >'$top/seen/ctest'
cut -d' ' -f5 /proc/\$\$/stat >'$top/seen/group'
cut -d' ' -f6 /proc/\$\$/stat >'$top/seen/session'
if [ -e '$flags/discover' ]; then
  : >'$top/seen/discovering'
  i=0
  while [ ! -e '$flags/go' ] && [ \$i -lt 1200 ]; do sleep 0.1; i=\$((i + 1)); done
fi
for process in 1 2; do
  env --default-signal=INT,QUIT bash '$checkout/cmake/vx-test-batch.sh' alone '$wrappers/test-process' &
done
wait
if [ -e '$flags/hold' ]; then
  : >'$top/seen/finished'
  i=0
  while [ ! -e '$flags/done' ] && [ \$i -lt 1200 ]; do sleep 0.1; i=\$((i + 1)); done
fi
WRAPPER
  cat >"$wrappers/test-process" <<WRAPPER
#!/bin/sh
mkdir "\$VX_TEST_PROCESS_FOLDER/tmp" && chmod 500 "\$VX_TEST_PROCESS_FOLDER"
echo \$\$ >>'$top/seen/tests'
[ ! -e '$flags/quick' ] || exit 0
# Deaf: it and what it started ignore SIGTERM.
[ ! -e '$flags/deaf' ] || { trap '' TERM; sleep 600 & echo \$! >>'$top/seen/tests'; wait; }
# One that leaves behind a process of its own, out of its session and process tree.
if [ -e '$flags/escape' ] && mkdir '$top/seen/escaping' 2>/dev/null; then
  (setsid sleep 600 </dev/null >/dev/null 2>&1 & echo \$! >'$top/seen/escaped')
fi
exec sleep 600
WRAPPER
  chmod 755 "$checkout/scripts/install-deps.sh" "$wrappers/cmake" "$wrappers/xvfb-run" "$wrappers/ctest" "$wrappers/test-process"
}

# start_tests <name> <VX_TEST_USER> [job]: test.sh as CI starts it, as root, in the background;
# its output in $top/<name>.out, its process $testsh. As a job, as a supervisor or a shell starts
# one (`scripts/test.sh | tee log`): in a process group of its own ($testsh) whose signals are as
# in the foreground, its output through a pipe whose reader (noted in $top/seen/reader) is in
# that group.
start_tests() {
  local command=(env -u DISPLAY PATH="$wrappers:$PATH" TMPDIR="$top/tmp" VX_TEST_USER="$2" JOBS=2
    sh "$checkout/scripts/test.sh" -L fake)
  rm -rf "$top/seen/tests" "$top/seen/group" "$top/seen/escaping" "$top/seen/escaped" "$top/seen/script" "$top/seen/reader" \
    "$top/seen/ctest" "$top/seen/session" "$top/seen/discovering" "$top/seen/finished"
  if [ -n "${3:-}" ]; then
    # shellcheck disable=SC2016 # expanded by the job's shells
    setsid env --default-signal=INT,QUIT sh -c 'reader=$1; shift; "$@" 2>&1 | sh -c '\''echo $$ >"$1"; exec cat'\'' sh "$reader"' \
      sh "$top/seen/reader" "${command[@]}" </dev/null >"$top/$1.out" 2>&1 &
  else
    "${command[@]}" </dev/null >"$top/$1.out" 2>&1 &
  fi
  testsh=$!
}
# wait_tests <name> <exit status>: waits for the run of test.sh and checks its exit status.
wait_tests() {
  wait "$testsh"
  expect_status "$1" $? "$2"
  testsh=""
}
tests_started() { [ -f "$top/seen/tests" ] && [ "$(wc -l <"$top/seen/tests")" -ge 2 ]; }
# No process left of those given, but ended ones not yet reaped.
all_ended() {
  local pid state
  for pid; do
    state=$(sed -n 's/^[0-9]* (.*) \([A-Za-z]\) .*/\1/p' "/proc/$pid/stat" 2>/dev/null)
    [ -z "$state" ] || [ "$state" = Z ] || return 1
  done
}
# No process of the account, but ended ones not yet reaped.
no_processes() {
  # shellcheck disable=SC2046 # the process numbers
  all_ended $(find /proc -mindepth 1 -maxdepth 1 -name '[0-9]*' -user "$1" -printf '%f\n' 2>/dev/null)
}
# Nothing of a run is left in its temporary folder: no run folder, no process folder. (What
# is left is removed, so that the next case starts from nothing.)
nothing_left() {
  local left
  left=$(find "$top/tmp" -mindepth 1 -maxdepth 3 \( -name 'vxt.*' -o -name 'vxp-*' \) 2>/dev/null)
  [ -z "$left" ] || fail "$1: left in the temporary folder: $left"
  chmod -R u+w "$top/tmp" && rm -rf "${top:?}/tmp/"*
}
# Ends the tests' ctest and everything it started (as an operator would, or the tests' own
# end): their process group, unless they share this check's.
end_tests() {
  local group
  group=$(cat "$top/seen/group")
  if [ "$group" != "$(cut -d' ' -f5 /proc/$$/stat)" ]; then
    kill -KILL -- "-$group"
  else
    # shellcheck disable=SC2046 # the process numbers
    kill -KILL $(cat "$top/seen/ctest" "$top/seen/tests")
  fi
}
# bare_run <name> <account>: what a run does with the folders and entries other runs left, and
# nothing else: it removes the folders of runs ended outright, and takes back the search access
# given for all runs if it is the last; its output in $top/<name>.out.
bare_run() {
  TMPDIR="$top/tmp" sh -c '. "$1/scripts/test-user.sh" && REPO_ROOT=$1 VX_TEST_USER=$2 &&
    test_user_lock && test_user_sweep "$TMPDIR" && test_user_end' sh "$checkout" "$2" >"$top/$1.out" 2>&1
}

case "$check" in
links)
  account=${prefix}l
  accounts+=("$account")
  run first "$account" "" "test -r '$checkout/private.txt' && test -r '$checkout/closed/inner.txt' &&
    test -r '$build/sub/x_batches_tests_24.cmake' && echo read-ok"
  expect_status first $? 0
  expect_output first "^read-ok$" "write access (rwx) to $build/Testing\$" "write access (rwx) to $build/sub/x_batches\$"
  [ -f "$build/sub/x_batches_tests_24.cmake" ] || fail "the tests were not listed before the run"
  other=$(find "$build/Testing" -mindepth 1 ! -user "$account" 2>/dev/null)
  [ -z "$other" ] || fail "root wrote into the account's output folder: $other"

  # What code run as the account may leave for the next run: links in its output folders, a
  # folder of its own it cannot read, a name the next listing could take for a binary's. (It
  # can reach them while a run goes on.)
  setfacl -m "u:$account:x" "$top"
  as_account "$account" sh -c "
    rm -rf '$build/Testing/Temporary' && ln -s '$top/rootdir' '$build/Testing/Temporary' &&
    mkdir -p '$build/Testing/hidden' '$build/sub/x_batches/0' &&
    ln -s '$top/secret' '$build/sub/x_batches/0/result' &&
    chmod 000 '$build/Testing/hidden' &&
    : >'$build/Testing/fake_batches_include.cmake'" || fail "the account could not write its output folders"
  setfacl -x "u:$account" "$top" && setfacl -x m:: "$top"
  # What a run of ctest as root leaves there.
  mkdir "$build/sub/x_batches/1"
  echo result >"$build/sub/x_batches/1/result"
  # Between a listing and root's setfacl, the account puts a link to the secret in place of
  # each name it can replace.
  cat >"$wrappers/setfacl" <<EOF
#!/bin/sh
for name; do
  case "\$name" in -* | *.moved) continue ;; esac
  [ -e "\$name" ] || continue
  runuser -u '$account' -- sh -c 'mv -- "\$1" "\$1.moved" && ln -s -- "\$2" "\$1"' sh "\$name" '$top/secret' 2>/dev/null &&
    echo "the account put a link in place of \$name"
done
exec /usr/bin/setfacl "\$@"
EOF
  chmod 755 "$wrappers/setfacl"

  run second "$account" "" "rm -rf '$build/sub/x_batches/1' && mkdir '$build/sub/x_batches/1' && : >'$build/Testing/new' && echo write-ok"
  expect_status second $? 0
  expect_output second "^write-ok$" "^Removed $build/sub/x_batches: it held output of a run as another account ($build/sub/x_batches/1), which $account may not change\$"
  if shows second "put a link"; then
    fail "root gave an entry to a name the account could replace:"
    grep "put a link" "$top/second.out" | sed 's/^/    | /'
  fi
  getfacl -cp "$top/secret" | grep -q "^user:$account:" && fail "the secret has an entry for the account"
  as_account "$account" test -r "$top/secret" && fail "the account can read the secret"
  [ -z "$(ls "$top/rootdir")" ] || fail "root wrote through the account's link into a folder of its own: $(ls "$top/rootdir")"
  [ ! -e "$build/Testing/fake_batches" ] || fail "root made a folder the account named in its output folder"
  ;;

reach)
  account=${prefix}r
  accounts+=("$account")
  run alone "$account" "" "test -r '$checkout/CMakeLists.txt' && echo reached"
  expect_status alone $? 0
  expect_output alone "^reached$" "search access (x, no read) to $top until" "^Took back $account's search access to $top\$"
  no_entry_left "$account" "$top"
  left=$(ls "$top/tmp")
  [ -z "$left" ] || fail "the run left in its temporary folder: $left"

  # Two runs overlap: the first to end leaves the entries to the other.
  start_run a "$account" "" "$(waits_for a)"
  wait_for "ready-a" shows a "^ready-a$"
  start_run b "$account" "" "$(waits_for b); test -r '$checkout/CMakeLists.txt' && echo reached"
  wait_for "ready-b" shows b "^ready-b$"
  touch "$flags/a"
  wait "${pids[a]}"
  expect_status a $? 0
  as_account "$account" test -x "$top" || fail "the first run to end took back what the other still needs"
  shows a "Took back" && fail "the first run to end took back its entries"
  touch "$flags/b"
  wait "${pids[b]}"
  expect_status b $? 0
  expect_output b "^reached$" "^Took back $account's search access to $top\$"
  no_entry_left "$account" "$top"
  ;;

accounts)
  # How the account of the default name is found | VX_TEST_USER | exit status | output | shell after
  while IFS='|' read -r how named status pattern shell; do
    account=${prefix}${#accounts[@]}
    accounts+=("$account")
    case "$how" in
      missing) ;;
      person) useradd --shell /bin/bash "$account" ;;
      daemon) useradd --system --shell /bin/bash --comment "a daemon" "$account" ;;
      earlier) useradd --system --create-home --home-dir "/var/lib/$account" --shell /bin/sh "$account" ;;
    esac
    # A named account is a person's; the default name is the row's own.
    case "$named" in
      yes) named=$account default=${account}d ;;
      *) named="" default=$account ;;
    esac
    run "$how" "$default" "$named" "echo ran-as-\$(id -un)"
    actual=$?
    if [ "$status" = 0 ]; then
      expect_status "$how" $actual 0
      expect_output "$how" "^ran-as-$account\$"
    else
      [ $actual -ne 0 ] || { fail "$how: the tests ran as the account"; sed 's/^/    | /' "$top/$how.out"; }
      no_entry_left "$account" "$top"
    fi
    expect_output "$how" "$pattern"
    after=$(getent passwd "$account" | cut -d: -f7)
    [ "$after" = "$shell" ] || fail "$how: the account's shell is '$after', expected '$shell'"
    if [ "$how" = missing ]; then
      [ "$(getent passwd "$account" | cut -d: -f6)" = /nonexistent ] || fail "the account made has a home: $(getent passwd "$account")"
      [ ! -e "/var/lib/$account" ] && [ ! -e "/home/$account" ] || fail "a home folder was made for the account"
    fi
  done <<EOF
missing|no|0|^Making the system account ${prefix}0 (no login shell, no home folder)|$(. "$source_dir/scripts/test-user.sh"; test_user_nologin)
person|no|1|exists and is no system account (user id|/bin/bash
daemon|no|1|exists and has the login shell /bin/bash|/bin/bash
earlier|no|0|^Taking the login shell from ${prefix}3|$(. "$source_dir/scripts/test-user.sh"; test_user_nologin)
person|yes|0|because VX_TEST_USER names it|/bin/bash
EOF
  ;;

concurrent)
  account=${prefix}c
  accounts+=("$account")
  # Holds each run that is about to make the account until both runs are under way: the second
  # then either waits for the first or gets here too.
  cat >"$wrappers/useradd" <<EOF
#!/bin/sh
echo arrived >>'$top/arrived'
i=0
while [ ! -e '$flags/go' ] && [ \$i -lt 1200 ]; do sleep 0.1; i=\$((i + 1)); done
exec /usr/sbin/useradd "\$@"
EOF
  chmod 755 "$wrappers/useradd"
  arrivals() { [ -f "$top/arrived" ] && [ "$(wc -l <"$top/arrived")" -ge "$1" ]; }
  start_run a "$account" "" "echo ran-a"
  wait_for "first run making the account" arrivals 1
  start_run b "$account" "" "echo ran-b"
  second_waits() { shows b "Waiting for another run" || arrivals 2; }
  wait_for "second run waiting or making the account" second_waits
  touch "$flags/go"
  wait "${pids[a]}"
  expect_status a $? 0
  wait "${pids[b]}"
  expect_status b $? 0
  expect_output a "^ran-a$"
  expect_output b "^ran-b$"
  made=$(cat "$top/a.out" "$top/b.out" | grep -c "^Making the system account")
  [ "$made" = 1 ] || fail "the account was made $made times"

  # A signal to a run waiting for another run's set-up ends it at once, not once the wait ends.
  (flock -n 3 && : >"$flags/held" && exec sleep 600) 3>>"/run/vx-test-user/$account.lock" &
  background+=($!)
  wait_for "the set-up lock held" test -e "$flags/held"
  start_run waiting "$account" "" "echo ran-waiting"
  wait_for "run waiting for the set-up lock" shows waiting "^Waiting for another run"
  kill -TERM "${pids[waiting]}"
  by $((SECONDS + 5)) "end within 5 s of a run waiting for the set-up lock after SIGTERM" all_ended "${pids[waiting]}"
  kill -TERM "${background[-1]}"
  wait "${pids[waiting]}"
  expect_status waiting $? 143
  shows waiting "^ran-waiting$" && fail "the run went on after SIGTERM"
  ;;

stop)
  account=${prefix}s
  accounts+=("$account")
  make_stub
  # SIGTERM to a run whose tests run as the account, and to one run as root on purpose, as an
  # ordinary user's run is: its tests end, nothing is left, the access entries are taken back.
  # Then to a run whose tests ignore SIGTERM: they are killed once its bound of 30 s is over.
  for how in "$account" root deaf; do
    user=$how
    [ "$how" != deaf ] || { user=root; touch "$flags/deaf"; }
    start_tests "term-$how" "$user"
    wait_for "tests of the run ($how)" tests_started || continue
    tests=$(cat "$top/seen/tests")
    kill -TERM "$testsh"
    if wait_for "end of test.sh ($how) after SIGTERM" all_ended "$testsh"; then
      wait_tests "term-$how" 143
    else
      kill -KILL "$testsh"
      wait "$testsh"
      testsh=""
    fi
    # shellcheck disable=SC2086 # the process numbers
    wait_for "end of the tests ($how) after SIGTERM" all_ended $tests || end_tests
    nothing_left "a run ($how) ended with SIGTERM"
    no_entry_left "$account" "$top"
  done
  ;;

killed)
  account=${prefix}k
  accounts+=("$account")
  make_stub
  # SIGKILL to test.sh's process group, as a supervisor or a CI time-out ends a job (the reader
  # of its output too), while its tests ignore SIGTERM: they end within seconds all the same. A
  # run started at once neither removes the killed run's folder nor takes back its search access
  # while they run.
  touch "$flags/deaf"
  start_tests killed-group "$account" job
  if wait_for "tests of the run killed with its group" tests_started; then
    tests=$(cat "$top/seen/tests") group=$(cat "$top/seen/group") left=$(compgen -G "$top/tmp/vxt.*")
    kill -KILL -- "-$testsh"
    killed=$SECONDS
    wait "$testsh" 2>/dev/null
    testsh=""
    rm "$flags/deaf"
    touch "$flags/quick"
    start_tests next "$account"
    wait_tests next 0
    # shellcheck disable=SC2086 # the process numbers
    if ! all_ended $tests; then
      [ -d "$left" ] || fail "the next run removed the folder of a killed run whose tests still ran"
      shows next "^Took back" && fail "the next run took back the search access of a killed run's tests, still running"
    fi
    by $((killed + 10)) "end within 10 s of the tests of the run killed with its group" no_processes "$account" ||
      kill -KILL -- "-$group"
    if [ -d "$left" ]; then
      # Once the session that ended them has ended too.
      wait_for "end of the killed run's session" flock -n "$left" true
      bare_run after-group "$account"
      expect_output after-group "^Removed $left, "
    fi
    nothing_left "a run killed with its group, and the next one"
  fi

  # SIGKILL to test.sh alone: its tests end as well, and so does a process one of them left
  # running out of their session and process tree, in the run's folders.
  rm -f "$flags/quick"
  touch "$flags/escape"
  start_tests killed-script "$account"
  if wait_for "tests of the run killed alone" tests_started && wait_for "a process out of the tests' session" test -s "$top/seen/escaped"; then
    tests="$(cat "$top/seen/tests") $(cat "$top/seen/escaped")" group=$(cat "$top/seen/group") left=$(compgen -G "$top/tmp/vxt.*")
    kill -KILL "$testsh"
    killed=$SECONDS
    wait "$testsh" 2>/dev/null
    testsh=""
    # shellcheck disable=SC2086 # the process numbers
    by $((killed + 10)) "end within 10 s of the tests of the run killed alone" no_processes "$account" ||
      kill -KILL -- "-$group" $tests
    # A process of the run that outlives it (as one that closed all it had open and left the
    # session would) keeps the run's folder from the runs after it, though once the session has
    # ended nothing holds the folder's lock.
    wait_for "end of the killed run's session" flock -n "$left" true
    setpriv --reuid="$account" --regid="$(id -g "$account")" --clear-groups env TMPDIR="$left/tmp" sleep 600 &
    user=$!
    background+=("$user")
    wait_for "a process using the killed run's folder" grep -qsaF "TMPDIR=$left/tmp" "/proc/$user/environ"
    bare_run in-use "$account"
    [ -d "$left" ] || fail "a run removed the folder of a killed run that a process still used"
    kill "$user"
    wait "$user" 2>/dev/null
    bare_run after-use "$account"
    expect_output after-use "^Removed $left, "
    nothing_left "a run killed alone, once nothing uses its folder"
    no_entry_left "$account" "$top"
  fi
  ;;

abandoned)
  account=${prefix}a
  accounts+=("$account")
  make_stub
  # SIGKILL to the tests' ctest alone (a time-out of its own, the kernel short of memory): its
  # tests, left running, and a process one of them started out of their session and process
  # tree, end before test.sh, still running, removes the run's folder and takes back the access.
  touch "$flags/escape"
  start_tests abandoned "$account"
  if wait_for "tests of the run" tests_started && wait_for "a process out of the tests' session" test -s "$top/seen/escaped"; then
    tests="$(cat "$top/seen/tests") $(cat "$top/seen/escaped")" group=$(cat "$top/seen/group")
    kill -KILL "$(cat "$top/seen/ctest")"
    if wait_for "end of test.sh once its ctest was killed" all_ended "$testsh"; then
      wait_tests abandoned 137
      expect_output abandoned "^The command that ran the tests ended (exit status 137) while processes they started still ran: stopping them\$"
    else
      kill -KILL "$testsh"
      wait "$testsh"
      testsh=""
    fi
    # shellcheck disable=SC2086 # the process numbers
    if ! all_ended $tests || ! no_processes "$account"; then
      fail "test.sh ended while the tests its killed ctest left behind still ran"
      # shellcheck disable=SC2086
      kill -KILL -- "-$group" $tests 2>/dev/null
    fi
    nothing_left "a run whose ctest was killed"
    no_entry_left "$account" "$top"
  fi
  ;;

guard)
  account=${prefix}g
  accounts+=("$account")
  make_stub
  # SIGKILL to the first process of the tests' session alone (its guard): while the tests run, one
  # of them having started a process out of their session and process tree in the run's folders;
  # while they run as root on purpose, as an ordinary user's run has them (no run folder); while
  # ctest is still finding its tests; once ctest has ended. test.sh ends with a failure and says
  # why once what is left of the session and of the run folder's users has ended, removes the
  # folder, takes back the access and lets the locks go; the next run goes through.
  while read -r when user flag; do
    [ "$user" != ACCOUNT ] || user=$account
    rm -f "$flags/escape" "$flags/discover" "$flags/hold" "$flags/quick" "$flags/go" "$flags/done"
    [ -z "$flag" ] || touch "$flags/$flag"
    [ "$when" != finished ] || touch "$flags/quick"
    case "$when" in
      running) ready() { tests_started && test -s "$top/seen/escaped"; } ;;
      as-root) ready() { tests_started; } ;;
      discovering) ready() { test -e "$top/seen/discovering"; } ;;
      finished) ready() { test -e "$top/seen/finished"; } ;;
    esac
    start_tests "guard-$when" "$user"
    wait_for "the tests' session ($when)" ready || continue
    guard=$(cat "$top/seen/session") ctest=$(cat "$top/seen/ctest")
    tests="$ctest $(cat "$top/seen/tests" "$top/seen/escaped" 2>/dev/null)"
    if [ "$when" = finished ]; then
      # Held while ctest ends, so that it is killed once ctest has gone but before it ends itself.
      held=$guard
      kill -STOP "$guard"
      touch "$flags/done"
      wait_for "end of ctest, its guard held" all_ended "$ctest"
    fi
    kill -KILL "$guard"
    held=""
    if wait_for "end of test.sh once the guard of its tests was killed ($when)" all_ended "$testsh"; then
      wait_tests "guard-$when" 137
      expect_output "guard-$when" "^The first process of the tests' session ended (exit status 137) before it could tell how the tests ended\$"
      [ "$when" = finished ] ||
        expect_output "guard-$when" "^Stopping what is left of the tests' session and what the tests started\$"
    else
      kill -KILL "$testsh"
      wait "$testsh"
      testsh=""
    fi
    # shellcheck disable=SC2086 # the process numbers
    if ! all_ended $tests || ! no_processes "$account"; then
      fail "test.sh ended while what the killed guard of its tests left ($when) still ran"
      # shellcheck disable=SC2086
      kill -KILL -- "-$guard" $tests 2>/dev/null
      by $((SECONDS + 10)) "end of the processes of $account" no_processes "$account"
    fi
    flock -n "/run/vx-test-user/$account.lock" true && flock -n -x "/run/vx-test-user/$account.runs" true ||
      fail "the runs' locks are still held once test.sh ($when) has ended"
    nothing_left "a run whose guard was killed ($when)"
    no_entry_left "$account" "$top"
  done <<'EOF'
running ACCOUNT escape
as-root root
discovering ACCOUNT discover
finished ACCOUNT hold
EOF
  rm -f "$flags/escape" "$flags/discover" "$flags/hold"
  touch "$flags/quick"
  start_tests next "$account"
  wait_tests next 0
  nothing_left "the run after them"
  ;;

cleanup)
  account=${prefix}u
  # What keeps a run's folder from being removed (a file system a test mounted in its temporary
  # folder and left there, as a FUSE one); only root may mount one here.
  mkdir "$top/probe"
  if ! mount -t tmpfs -o size=1m vxtc "$top/probe" 2>/dev/null || ! umount "$top/probe"; then
    echo "No file system can be mounted here: the cleanup check is skipped."
    exit 77
  fi
  accounts+=("$account")
  make_stub
  # A run whose folder cannot all be removed, and whose search access to the folder above the
  # checkout cannot be taken back: each step of the clean-up is still taken (the locks let go)
  # and a failing one is told; the run ends as its tests did. The folder keeps its mark, so a
  # later run removes it once it can, and keeps it while it cannot.
  cat >"$wrappers/setfacl" <<EOF
#!/bin/sh
for last; do :; done
if [ "\$1" = -x ] && [ "\$last" = '$top' ]; then
  echo "setfacl: $top: refused" >&2
  exit 1
fi
exec /usr/bin/setfacl "\$@"
EOF
  chmod 755 "$wrappers/setfacl"
  touch "$flags/quick" "$flags/hold"
  start_tests unremovable "$account"
  if wait_for "end of the tests of the run" test -e "$top/seen/finished"; then
    left=$(compgen -G "$top/tmp/vxt.*")
    mkdir "$left/tmp/mounted" && mount -t tmpfs -o size=1m vxtc "$left/tmp/mounted" && mounted=$left/tmp/mounted
    touch "$flags/done"
    wait_tests unremovable 0
    expect_output unremovable "^Cannot remove all of $left, the folder of the tests' run: a later run removes it once nothing uses it\$" \
      "^Cannot take back $account's search access to $top (setfacl failed): setfacl -x u:$account $top takes it back\$"
    [ -e "$left/held" ] || fail "the folder of a run that could not all be removed lost its mark"
    flock -n "/run/vx-test-user/$account.lock" true && flock -n -x "/run/vx-test-user/$account.runs" true ||
      fail "the runs' locks are still held once the run has ended"
    getfacl -cp "$top" | grep -q "^user:$account:" && setfacl -x "u:$account" "$top" && setfacl -x m:: "$top"
    rm "$wrappers/setfacl"
    bare_run while-mounted "$account"
    expect_output while-mounted "^Cannot remove all of $left, the folder of a run of the tests that was ended before it could remove it: a later run tries again\$"
    [ -e "$left/held" ] || fail "the folder of a run that a later one could not all remove lost its mark"
    umount "$mounted" && mounted=""
    bare_run unmounted "$account"
    expect_output unmounted "^Removed $left, "
    nothing_left "a run whose folder could not all be removed, and the runs after it"
    no_entry_left "$account" "$top"
  fi
  ;;

piped)
  account=${prefix}p
  accounts+=("$account")
  make_stub
  # test.sh as a job whose output goes through a pipe to a reader in its process group (`| tee
  # log`), the group ended by a signal (Ctrl+C, or SIGTERM or SIGHUP from a supervisor or a
  # closed terminal): the reader is gone when test.sh takes the signal (held until then), so
  # what it writes has no reader. It still stops its tests, and then removes the run's folder
  # and takes back the access.
  for signal in INT TERM HUP; do
    start_tests "piped-$signal" "$account" job
    wait_for "tests of the run ($signal)" tests_started || continue
    tests=$(cat "$top/seen/tests") group=$(cat "$top/seen/group") script=$(cat "$top/seen/script") reader=$(cat "$top/seen/reader")
    held=$script
    kill -STOP "$script"
    kill -"$signal" -- "-$testsh"
    wait_for "end of the reader ($signal)" all_ended "$reader"
    kill -CONT "$script"
    held=""
    wait_for "end of test.sh after SIG$signal to its job" all_ended "$script" || kill -KILL "$script"
    # The job's first process, which may wait for test.sh (it does after SIGINT).
    wait "$testsh" 2>/dev/null
    testsh=""
    # shellcheck disable=SC2086 # the process numbers
    if ! all_ended $tests || ! no_processes "$account"; then
      fail "test.sh ($signal) ended while its tests still ran"
      # shellcheck disable=SC2086
      kill -KILL -- "-$group" $tests 2>/dev/null
    fi
    # What a run ended before it cleaned up leaves goes before the next case, once its session
    # has gone.
    left=$(compgen -G "$top/tmp/vxt.*") && wait_for "end of the session of the run ended by SIG$signal" flock -n "$left" true
    nothing_left "a run whose job was ended by SIG$signal"
    no_entry_left "$account" "$top"
    [ -z "$left" ] || bare_run "after-$signal" "$account"
  done
  ;;

stopped)
  # test.sh as CI starts it, in a checkout of its own whose root checks are the stop check alone,
  # ended by SIGTERM while that check's first run has its tests running as the check's account,
  # tests made to ignore SIGTERM: the check removes what it made all the same.
  copy=$top/stopped/checkout
  mkdir -p "$copy/scripts" "$copy/build/test/scripts" "$top/stopped/tmp"
  cp "$source_dir/scripts/test.sh" "$source_dir/scripts/env.sh" "$source_dir/scripts/test-user.sh" "$copy/scripts/"
  printf '#!/bin/sh\n' >"$copy/scripts/install-deps.sh"
  printf '#!/bin/sh\n' >"$wrappers/cmake"
  chmod 755 "$copy/scripts/install-deps.sh" "$wrappers/cmake"
  printf 'add_test(scripts.TestUser.stop "/bin/bash" "%s/scripts/tests/test-user-check.sh" "%s" "stop")\n' \
    "$source_dir" "$source_dir" >"$copy/build/test/scripts/CTestTestfile.cmake"
  accounts+=("${prefix}t")
  env -u DISPLAY PATH="$wrappers:$PATH" TMPDIR="$top/stopped/tmp" VX_TEST_USER="${prefix}t" JOBS=2 \
    sh "$copy/scripts/test.sh" </dev/null >"$top/stopped.out" 2>&1 &
  stopped=$!
  background+=("$stopped")
  # The stop check's folder, once it is there: its tests are made deaf from the start.
  if wait_for "folder of the stop check" compgen -G "$top/stopped/tmp/tmp.*/flags" >/dev/null; then
    sub=$(compgen -G "$top/stopped/tmp/tmp.*/flags")
    sub=${sub%/flags}
    touch "$sub/flags/deaf"
  fi
  # Its first run's tests, and what they started, all running.
  running() { compgen -G "$sub/term-vxtc*.out" >/dev/null && [ -f "$sub/seen/tests" ] && [ "$(wc -l <"$sub/seen/tests")" -ge 4 ]; }
  if [ -n "${sub:-}" ] && wait_for "tests of the stop check's first run" running; then
    sub_account=$(compgen -G "$sub/term-vxtc*.out")
    sub_account=${sub_account##*/term-}
    sub_account=${sub_account%.out}
    accounts+=("$sub_account")
    sub_tests=$(cat "$sub/seen/tests")
    kill -TERM "$stopped"
    wait "$stopped"
    expect_status stopped $? 143
    expect_output stopped "^Ended by a signal"
    ! getent passwd "$sub_account" >/dev/null || fail "the stop check, stopped, left its account $sub_account"
    left=$(compgen -G "/run/vx-test-user/$sub_account.*") && fail "the stop check, stopped, left $left"
    left=$(ls -A "$top/stopped/tmp")
    [ -z "$left" ] || fail "the stop check, stopped, left in its temporary folder: $left"
    # shellcheck disable=SC2086 # the process numbers
    all_ended $sub_tests || fail "the stop check, stopped, left its tests running"
  fi
  ;;
newlines)
  account=${prefix}n
  accounts+=("$account")
  nl=$'\n'
  # Folders the account must not be given anything on, nor lose: one that holds a file of
  # root's, as an output folder of another run would, and one where someone gave the account
  # search access of their own.
  mkdir -p "$top/victim/y_batches" "$top/unrelated"
  echo "root's own" >"$top/victim/y_batches/keep.txt"
  # A binary's batches in a build folder whose name holds a newline followed by the path of the
  # first: cut at the newline, the name would be that folder's.
  mkdir -p "$build/x$nl$top/victim"
  : >"$build/x$nl$top/victim/y_batches_include.cmake"
  run output "$account" "" "echo ran"
  expect_status output $? 0
  expect_output output "^ran$"
  [ -f "$top/victim/y_batches/keep.txt" ] || fail "a file of an unrelated folder was removed"
  no_entry_left "$account" "$top/victim/y_batches"
  [ ! -e "$build/x" ] || fail "a folder was made from a part of a name"
  getfacl -cp "$build/x$nl$top/victim/y_batches" 2>/dev/null | grep -qx "user:$account:rwx" ||
    fail "the output folder whose name holds a newline was not made writable"

  # The search entries a run gives, taken back when it ends: one on a folder whose name holds a
  # newline followed by the path of the folder that has an entry of someone's (the account is
  # there now).
  setfacl -m "u:$account:x" "$top/unrelated"
  mkdir -p "$top/p$nl$top/unrelated"
  chmod 700 "$top/p$nl$top/unrelated"
  sh -c '. "$1/scripts/test-user.sh"; REPO_ROOT=$1 VX_TEST_USER=$2; test_user_lock; test_user_reach "$3"; test_user_end' \
    sh "$checkout" "$account" "$top/p$nl$top/unrelated" >"$top/reach.out" 2>&1 ||
    { fail "the isolated reach failed:"; sed 's/^/    | /' "$top/reach.out"; }
  getfacl -cp "$top/unrelated" 2>/dev/null | grep -qx "user:$account:--x" ||
    fail "the search entry someone gave on an unrelated folder was taken back"
  no_entry_left "$account" "$top/p$nl$top/unrelated"
  no_entry_left "$account" "$top"
  ;;

*)
  echo "test-user-check.sh: unknown check $check" >&2
  exit 2
  ;;
esac
finish
