# Sourced by test.sh and smoke.sh (after env.sh): the programs' users are not root, so when
# those scripts are started as root they install and build as root but run the tests and the
# programs as an ordinary account, where a path only root can write fails as it does for a
# user. Started by an ordinary user, they run as that user.
#
# VX_TEST_USER  the account (default vxtest). Set to root, the tests run as root on purpose,
#               and the output says so.
#
# vxtest is made when missing, as a system account without a login shell or a home folder. An
# account of that name that is already there is taken only when it is such an account (or one
# an earlier version of this script made, which then loses its login shell): never a person's
# account. An account VX_TEST_USER names is taken as it is, and the output says so.
#
# The account gets no more than it needs, and nothing is opened to everyone: each by an access
# control entry for that one account (setfacl), and each named in the output when added:
#  - search (x, no read) on each folder above the checkout it cannot pass (a checkout in root's
#    home, for instance), taken back when the run ends (the last one, when runs overlap);
#  - read on what of the checkout it cannot read (.git and the compiler cache left out), which
#    stays;
#  - write on the test output folders of the build folder (test.sh: Testing and each
#    <binary>_batches), which stays.
# Root never follows a link the account could have put in place: it gives entries only to
# names in folders the account cannot write in, and never writes in the output folders itself.
# The account runs with a home, temporary and XDG folders of its own, made for the run inside
# a folder it cannot write to, so a file made beside its temporary folder fails for it as it
# does for a user; they go when the run ends.
#
# Runs on one machine meet in /run/vx-test-user (root's alone): one sets up at a time, and the
# last to end takes back the search entries of all. A run holds a lock on its folder while it
# or anything root started for it lives; a later run removes the folder of one ended outright
# (SIGKILL) once its lock is free and no process has the folder in its environment. A signal to
# the script while the tests run (test_user_stoppable) stops everything they started before the
# script ends and cleans up; should the script end first, however it ends, or the tests' command
# end before what it started, the first process of the tests' session stops them
# (test_user_guard), and should that process be ended outright, the script stops them before it
# cleans up (test_user_end_session). The clean-up does not need the script's output to be read:
# the reader of a pipe it writes to may have ended with the same signal.

TEST_USER_DEFAULT=vxtest
VX_TEST_USER="${VX_TEST_USER:-$TEST_USER_DEFAULT}"
TEST_USER_RUN=""
TEST_USER_STATE=/run/vx-test-user
TEST_USER_LOCKED=""
TEST_USER_JOB=""
TEST_USER_NOTE=""
TEST_USER_WAITING=""

# True when the tests are to run as another account than this script's.
test_user_switches() {
  [ "$(id -u)" = 0 ] && [ "$VX_TEST_USER" != root ]
}

# Says who runs the tests, as that user sees itself.
test_user_describe() {
  as_test_user sh -c 'echo "$1 run as user $(id -un) (uid $(id -u)), HOME $HOME, TMPDIR ${TMPDIR:-unset}"' sh "$1"
  if [ "$(id -u)" = 0 ] && ! test_user_switches; then
    echo "($1 run as root because VX_TEST_USER=root: a path only root can write goes unnoticed.)"
  elif test_user_switches && [ "$VX_TEST_USER" != "$TEST_USER_DEFAULT" ]; then
    echo "($1 run as $VX_TEST_USER because VX_TEST_USER names it: that account is taken as it is, whatever its login shell and home.)"
  fi
}

test_user_fail() {
  echo "$1" >&2
  echo "The tests do not run as root in its place; VX_TEST_USER=root runs them as root on purpose." >&2
  exit 1
}

# The shell of an account no one logs in to.
test_user_nologin() {
  for shell in /usr/sbin/nologin /sbin/nologin; do
    [ -x "$shell" ] && { echo "$shell"; return; }
  done
  echo /bin/false
}

# Whether the account of a passwd line may run the tests under the default name; prints
# "take", "mend" (made by an earlier version of this script, with a login shell: a system
# account whose home is /var/lib/<name> and which has no comment) or what makes it unfit.
test_user_judge() {
  old_ifs=$IFS
  IFS=:
  set -f
  # shellcheck disable=SC2086 # the fields of the line
  set -- $1
  IFS=$old_ifs
  set +f
  name="${1:-}" uid="${3:-}" comment="${5:-}" home="${6:-}" shell="${7:-}"
  uid_min="$(awk '$1 == "UID_MIN" { print $2 }' /etc/login.defs 2>/dev/null)"
  case "$uid_min" in '' | *[!0-9]*) uid_min=1000 ;; esac
  case "$uid" in '' | *[!0-9]*) echo "has no user id"; return ;; esac
  if [ "$uid" -eq 0 ]; then
    echo "is root"
  elif [ "$uid" -ge "$uid_min" ]; then
    echo "is no system account (user id $uid)"
  else
    case "${shell##*/}" in
      nologin | false) echo take ;;
      *)
        if [ "$home" = "/var/lib/$name" ] && [ -z "$comment" ]; then
          echo mend
        else
          echo "has the login shell ${shell:-/bin/sh}"
        fi
        ;;
    esac
  fi
}

# Makes the account when missing; takes one of the default name only when it is fit.
test_user_account() {
  if ! entry="$(getent passwd "$VX_TEST_USER")"; then
    echo "Making the system account $VX_TEST_USER (no login shell, no home folder) to run the tests as"
    useradd --system --no-create-home --home-dir /nonexistent --shell "$(test_user_nologin)" \
      --comment "runs the tests of Orrinet and Lyrel (scripts/test-user.sh)" "$VX_TEST_USER" ||
      test_user_fail "Cannot make the account $VX_TEST_USER."
    return
  fi
  # An account VX_TEST_USER names is taken as asked (test_user_describe says so).
  [ "$VX_TEST_USER" = "$TEST_USER_DEFAULT" ] || return 0
  verdict="$(test_user_judge "$entry")"
  case "$verdict" in
    take) ;;
    mend)
      echo "Taking the login shell from $VX_TEST_USER, an account an earlier version of this script made"
      usermod --shell "$(test_user_nologin)" "$VX_TEST_USER" ||
        test_user_fail "Cannot take the login shell from $VX_TEST_USER."
      ;;
    *)
      test_user_fail "An account $VX_TEST_USER exists and $verdict: the tests run only as a system account without a login shell, which this script makes when there is none. Set VX_TEST_USER to the account to run them as, or remove this one."
      ;;
  esac
}

# One run sets up at a time (a second one waits, bounded); every run counts as running until
# it ends (a shared lock), so the last one to end can tell that it is the last.
test_user_lock() {
  { mkdir -p "$TEST_USER_STATE" && chmod 700 "$TEST_USER_STATE"; } ||
    test_user_fail "Cannot make $TEST_USER_STATE, where runs of the tests meet."
  exec 8>>"$TEST_USER_STATE/$VX_TEST_USER.lock" 9>>"$TEST_USER_STATE/$VX_TEST_USER.runs"
  if ! flock -n 8; then
    echo "Waiting for another run of the tests to finish setting up ($TEST_USER_STATE/$VX_TEST_USER.lock)"
    # In the background, so that a signal ends the wait at once (the shell takes a trapped
    # signal only once the command in the foreground has ended). The lock it takes is this
    # script's: it belongs to the open file, which the script shares.
    flock -w 900 8 &
    TEST_USER_WAITING=$!
    wait "$TEST_USER_WAITING" || test_user_fail "Another run of the tests has been setting up for 15 minutes ($TEST_USER_STATE/$VX_TEST_USER.lock)."
    TEST_USER_WAITING=""
  fi
  TEST_USER_LOCKED=1
  # Taken alone only by a run that ends, and then only while it holds the first lock: no wait.
  flock -s 9
}

# Lets the next run set up; this one keeps counting as running.
test_user_setup_done() {
  [ "$TEST_USER_LOCKED" = 1 ] || return 0
  flock -u 8
  TEST_USER_LOCKED=2
}

# test_user_remove_run <folder>: removes the folder of a run, its mark (held) last: one that
# cannot all be removed (what a test mounted in it and left there, say) keeps the mark, so that a
# later run removes it once it can (test_user_sweep).
test_user_remove_run() {
  [ -e "$1" ] || return 0
  find "$1" -mindepth 1 -maxdepth 1 ! -name held -exec rm -rf -- {} + && rm -f -- "$1/held" && rmdir -- "$1"
}

# At the end of a run: its folders go, and when no other run goes on, the search entries given
# for any run (test_user_reach) are taken back. It runs in the calling script's EXIT trap, under
# set -e: each step is taken whatever became of the one before it, and one that fails is told.
test_user_end() {
  set +e
  # A line it writes without a reader fails, and the clean-up goes on.
  trap '' PIPE
  if [ -n "$TEST_USER_RUN" ] && ! test_user_remove_run "$TEST_USER_RUN"; then
    echo "Cannot remove all of $TEST_USER_RUN, the folder of the tests' run: a later run removes it once nothing uses it" >&2
  fi
  [ -n "$TEST_USER_LOCKED" ] || return 0
  if [ "$TEST_USER_LOCKED" != 1 ] && ! flock -w 900 8; then
    echo "Another run of the tests has been setting up for 15 minutes ($TEST_USER_STATE/$VX_TEST_USER.lock): the search access given for the runs is left to the end of a later one" >&2
    TEST_USER_LOCKED=""
    return 0
  fi
  flock -u 9
  if flock -n -x 9; then
    test_user_take_back
  fi
  flock -u 9
  flock -u 8
  TEST_USER_LOCKED=""
}

test_user_take_back() {
  record="$TEST_USER_STATE/$VX_TEST_USER.reach"
  [ -s "$record" ] || { rm -f "$record"; return 0; }
  # One name to a NUL; an earlier version of this script wrote one to a line.
  if [ "$(tr -cd '\0' <"$record" | wc -c)" -eq 0 ]; then tr '\n' '\0' <"$record"; else cat "$record"; fi |
    LC_ALL=C sort -zu | test_user_each test_user_take_back_from || :
  rm -f "$record"
}

test_user_take_back_from() {
  for folder; do
    # Only an entry as it was given: one changed since is someone's choice.
    getfacl -cp -- "$folder" 2>/dev/null | grep -q "^user:$VX_TEST_USER:--x\([[:space:]]\|\$\)" || continue
    if ! setfacl -x "u:$VX_TEST_USER" -- "$folder"; then
      echo "Cannot take back $VX_TEST_USER's search access to $folder (setfacl failed): setfacl -x u:$VX_TEST_USER $folder takes it back" >&2
      continue
    fi
    echo "Took back $VX_TEST_USER's search access to $folder"
    # With no named entry left the mask goes too, and the folder's access is as it was.
    getfacl -cp -- "$folder" 2>/dev/null | grep -q '^\(user\|group\):[^:]' || setfacl -x m:: -- "$folder" ||
      echo "Cannot remove the mask of the access entries of $folder, which has no named entry left (setfacl failed): setfacl -x m:: $folder removes it" >&2
  done
}

# test_user_each <function> [argument...]: calls a function of this script with the arguments
# and then the names that come on the standard input, each ended by a NUL. A name may hold a
# newline, which would cut it in two in a line, and a shell variable cannot hold a NUL: the
# names reach a shell of their own as its arguments. The function sees VX_TEST_USER.
test_user_each() {
  VX_TEST_USER="$VX_TEST_USER" xargs -0 -r sh -c '. "$0" && "$@"' "$REPO_ROOT/scripts/test-user.sh" "$@"
}

# Lets the account reach a folder: search (not read) on each folder above it, and on it,
# that the account cannot pass, until the run ends.
test_user_reach() {
  target="$1"
  current=""
  rest="${target#/}"
  while :; do
    current="$current/${rest%%/*}"
    case "$rest" in */*) rest="${rest#*/}" ;; *) rest="" ;; esac
    [ "$current" = "/" ] && continue
    if ! runuser -u "$VX_TEST_USER" -- test -x "$current" 2>/dev/null; then
      # Noted first: should the run end here, the entry is still taken back.
      printf '%s\0' "$current" >>"$TEST_USER_STATE/$VX_TEST_USER.reach"
      setfacl -m "u:$VX_TEST_USER:x" "$current" ||
        test_user_fail "Cannot let $VX_TEST_USER reach $current (setfacl failed)."
      echo "Gave $VX_TEST_USER search access (x, no read) to $current until the tests end"
    fi
    [ -n "$rest" ] || break
  done
}

# Lets the account read the checkout where it cannot (one made with umask 077, for instance),
# leaving out .git and the compiler cache, which no test reads.
test_user_readable() {
  # Only ever this checkout's own tree (never / or a folder above it), and never another file
  # system.
  if [ "$REPO_ROOT" = / ] || [ ! -f "$REPO_ROOT/scripts/test-user.sh" ] || [ ! -f "$REPO_ROOT/CMakeLists.txt" ]; then
    test_user_fail "$REPO_ROOT is not the project's checkout: no access is given to it."
  fi
  cache="${CCACHE_DIR:-$REPO_ROOT/build/ccache}"
  safe="$TEST_USER_RUN/safe" list="$TEST_USER_RUN/unreadable"
  # setfacl follows a link it is given, so the names come from root's own walk, which leaves out
  # links and every folder the account may put a name in: one of its own, one open to a group
  # of its or to all, and the test output folders (test_user_output). The account only picks
  # among them what it cannot read.
  groups=""
  for gid in $(id -G "$VX_TEST_USER"); do groups="$groups -o -group $gid"; done
  # shellcheck disable=SC2086 # $groups: numbers and options
  LC_ALL=C find "$REPO_ROOT" -xdev \( -path "$REPO_ROOT/.git" -o -path "$REPO_ROOT/build/ccache" -o -path "$cache" -o -type l \
    -o -type d \( -user "$VX_TEST_USER" -o -perm -o+w -o -perm -g+w \( -false $groups \) \
    -o -path "$REPO_ROOT/build/*/Testing" -o -path "$REPO_ROOT/build/*_batches" \) \) -prune \
    -o \( -type f -o -type d \) -print0 | LC_ALL=C sort -z >"$safe"
  # A folder it cannot read hides what is in it, so again until nothing is left.
  rounds=0
  while :; do
    runuser -u "$VX_TEST_USER" -- find "$REPO_ROOT" -xdev \( -path "$REPO_ROOT/.git" -o -path "$REPO_ROOT/build/ccache" \
      -o -path "$cache" -o -type l -o -type d -writable \) -prune -o \( -type f -o -type d \) \
      \( ! -readable -o -type d ! -executable \) -print0 2>/dev/null |
      LC_ALL=C sort -z | LC_ALL=C comm -z -12 "$safe" - >"$list"
    [ -s "$list" ] || break
    rounds=$((rounds + 1))
    [ "$rounds" -le 64 ] || test_user_fail "Cannot give $VX_TEST_USER read access to $REPO_ROOT."
    echo "Gave $VX_TEST_USER read access (r, and x on folders) to $(tr -cd '\0' <"$list" | wc -c) files and folders of $REPO_ROOT"
    xargs -0 setfacl -m "u:$VX_TEST_USER:rX" <"$list" ||
      test_user_fail "Cannot give $VX_TEST_USER read access to $REPO_ROOT (setfacl failed)."
  done
  rm -f "$safe" "$list"
}

# Lets the account write in a folder of the build folder (made when missing), whose parent is
# root's: the name is root's, so no link of the account's. What is in it the account did not
# make (left by a run as root or as another account) it can neither change nor remove, and
# root will not touch one by one what the account may have swapped for a link: the folder goes.
test_user_write_folder() {
  folder="$1"
  [ ! -L "$folder" ] || test_user_fail "$folder is a link: $VX_TEST_USER is given no write access there."
  if [ -d "$folder" ]; then
    other="$(find "$folder" -mindepth 1 ! -user "$VX_TEST_USER" -print -quit 2>/dev/null)" || other=""
    if [ -n "$other" ]; then
      rm -rf -- "$folder" || test_user_fail "Cannot remove $folder."
      echo "Removed $folder: it held output of a run as another account ($other), which $VX_TEST_USER may not change"
    fi
  fi
  mkdir -p "$folder" || test_user_fail "Cannot make $folder."
  if ! getfacl -cp "$folder" 2>/dev/null | grep -qx "user:$VX_TEST_USER:rwx"; then
    setfacl -m "u:$VX_TEST_USER:rwx" "$folder" ||
      test_user_fail "Cannot let $VX_TEST_USER write in $folder (setfacl failed)."
    echo "Gave $VX_TEST_USER write access (rwx) to $folder"
  fi
}

# test_user_write_folders <include file>...: the batches' folder of each binary.
test_user_write_folders() {
  for include; do
    test_user_write_folder "${include%_include.cmake}"
  done
}

# Readies a build folder for tests run as the account: lists the tests as root, then lets the
# account write what the tests write there, ctest's record (Testing) and each binary's batch
# results and logs (<binary>_batches, beside the binary).
test_user_output() {
  build="$1"
  # ctest lists a binary's tests again when the binary is newer than its list: done here, so the
  # account writes nothing beside the binaries. ctest also writes a log into the Testing folder
  # of the folder it is given, which the account may write in: it is given a folder of root's
  # own, whose test file takes in the build folder's.
  mkdir "$TEST_USER_RUN/list"
  printf 'subdirs("%s")\n' "$build" >"$TEST_USER_RUN/list/CTestTestfile.cmake"
  ctest --test-dir "$TEST_USER_RUN/list" -N >/dev/null ||
    test_user_fail "Cannot list the tests of $build."
  rm -rf "$TEST_USER_RUN/list"
  test_user_write_folder "$build/Testing"
  # Not inside the output folders, where the account may have put such a name.
  find "$build" \( -path "$build/Testing" -o -name '*_batches' \) -prune -o -name '*_batches_include.cmake' -type f -print0 |
    test_user_each test_user_write_folders || exit 1
  # The lists just made, should root's umask keep them from others.
  test_user_readable
}

# Makes the account when missing and its folders for this run; lets it reach and read the
# checkout. When the calling script ends, the run's folders go and the search entries are
# taken back (test_user_end).
test_user_prepare() {
  test_user_switches || return 0
  for command in setfacl getfacl flock runuser; do
    command -v "$command" >/dev/null 2>&1 ||
      test_user_fail "$command is needed to run the tests as $VX_TEST_USER (packages acl and util-linux)."
  done
  trap 'test_user_end' EXIT
  test_user_traps
  test_user_lock
  test_user_account
  [ "$(id -u "$VX_TEST_USER")" != 0 ] || test_user_fail "$VX_TEST_USER is root: the tests need an ordinary account."

  # The run's folder belongs to root and the account may only pass through it, so a file made
  # beside the account's own folders is refused, as in a user's /tmp or home.
  parent="${TMPDIR:-/tmp}"
  test_user_sweep "$parent"
  TEST_USER_RUN="$(mktemp -d "$parent/vxt.XXXXXX")" ||
    test_user_fail "Cannot make a folder for the tests' run in $parent."
  # Held until the run ends, by this script and what root starts for it, not by the account's
  # processes; marked once locked, so that no run takes a folder being made for one left.
  exec 7<"$TEST_USER_RUN"
  flock -n 7 && : >"$TEST_USER_RUN/held" ||
    test_user_fail "Cannot lock $TEST_USER_RUN, the folder of the tests' run."
  test_user_reach "$parent"
  setfacl -m "u:$VX_TEST_USER:x" "$TEST_USER_RUN" ||
    test_user_fail "Cannot let $VX_TEST_USER reach $TEST_USER_RUN (setfacl failed)."
  for folder in home home/.config home/.local home/.local/share home/.local/state home/.cache tmp run; do
    mkdir -m 700 "$TEST_USER_RUN/$folder"
  done
  chown -R "$VX_TEST_USER:" "$TEST_USER_RUN/home" "$TEST_USER_RUN/tmp" "$TEST_USER_RUN/run"

  test_user_reach "$REPO_ROOT"
  test_user_readable
}

# Removes the folders of runs ended outright in a folder: root's, marked, no longer locked, and
# named in no process's environment (one that outlived its run's session). One it cannot all
# remove keeps its mark, for a later run.
test_user_sweep() {
  for left in "$1"/vxt.*; do
    [ -d "$left" ] && [ ! -L "$left" ] && [ -O "$left" ] && [ -e "$left/held" ] &&
      users="$(test_user_users_of "$left")" && [ -z "$users" ] || continue
    # Under its lock, which a run holds from the start.
    swept=0
    (
      flock -n 3 || exit 3
      test_user_remove_run "$left"
    ) 3<"$left" || swept=$?
    case $swept in
      0) echo "Removed $left, the folder of a run of the tests that was ended before it could remove it" ;;
      3) ;;
      *) echo "Cannot remove all of $left, the folder of a run of the tests that was ended before it could remove it: a later run tries again" >&2 ;;
    esac
  done
}

# Runs a command as the test account, with the run's own home, temporary and XDG folders and
# no display, session bus or X authority of the caller's, nor the runs' locks; as this
# script's user otherwise. With --own-session, the command runs in a session (and process
# group) of its own, as test_user_stoppable needs (test_user_session).
as_test_user() {
  session=""
  if [ "${1:-}" = --own-session ]; then
    session=1
    shift
  fi
  if ! test_user_switches; then
    if [ -n "$session" ]; then test_user_session "$@"; else "$@"; fi
    return
  fi
  test_user_setup_done
  (
    cd "$TEST_USER_RUN/home" || exit 1
    set -- runuser -u "$VX_TEST_USER" -- env -u DISPLAY -u XAUTHORITY -u DBUS_SESSION_BUS_ADDRESS \
      -u SUDO_USER -u SUDO_UID -u SUDO_GID -u SUDO_COMMAND -u MAIL \
      HOME="$TEST_USER_RUN/home" TMPDIR="$TEST_USER_RUN/tmp" \
      XDG_CONFIG_HOME="$TEST_USER_RUN/home/.config" XDG_DATA_HOME="$TEST_USER_RUN/home/.local/share" \
      XDG_STATE_HOME="$TEST_USER_RUN/home/.local/state" XDG_CACHE_HOME="$TEST_USER_RUN/home/.cache" \
      XDG_RUNTIME_DIR="$TEST_USER_RUN/run" "$@"
    if [ -n "$session" ]; then
      test_user_outlast
      test_user_session "$@"
    else
      exec "$@" 7<&- 8>&- 9>&-
    fi
  )
}

# test_user_session <command>...: runs the command in a session of its own, whose first process
# is its guard (test_user_guard); the command's exit status.
test_user_session() {
  session_account=""
  [ -z "$TEST_USER_RUN" ] || session_account=$VX_TEST_USER
  setsid -w sh -c '. "$0" && test_user_guard "$@"' "$REPO_ROOT/scripts/test-user.sh" \
    "$TEST_USER_RUN" "$session_account" "$@"
}

# test_user_guard <run folder or ''> <account or ''> <command>...: the first process of the
# tests' session. Runs the command and ends with its exit status, holding the run's locks
# (7, 9) until the command and all it started have ended, and the runs' set-up lock (8) not at
# all. It watches the pipe test_user_stoppable gives it as 6, whose only writer is the script:
# should the script end first, however it ends (SIGKILL to it or to its process group, as a
# supervisor ends a job), the pipe ends, and the guard stops what the command started (SIGTERM,
# then SIGKILL after 5 s) before it lets the locks go. Should the command end first and leave
# some of what it started running (ctest killed alone leaves its tests), the guard stops those
# (SIGTERM, then SIGKILL after 30 s, as a stop does) before it ends. What a test started that
# left the session and the process tree goes as well, as long as its environment names the
# run's folder. It stays on a signal meant for the tests (SIGTERM to the session's process
# group). Where its output goes may have gone: a line without a reader fails, and it goes on.
# It notes its session, and then its end, in the note test_user_stoppable gives it as 4: should
# it be ended outright itself, the script finds the session from there (test_user_end_session).
test_user_guard() {
  guard_run=$1 guard_account=$2
  shift 2
  exec 8>&-
  guard_note=""
  if [ -e /proc/self/fd/4 ]; then
    guard_note=1
    echo "$$" >&4 || :
  fi
  guard_signal="" guard_stopped=""
  trap 'guard_signal=stop guard_stopped=1' INT TERM HUP
  trap 'guard_signal=orphaned' USR1
  "$@" 4>&- 6<&- 7<&- 9>&- &
  guarded=$!
  trap '' PIPE
  guard_watcher=""
  if [ -e /proc/self/fd/6 ]; then
    (
      exec 4>&-
      trap '' INT TERM HUP
      read -r _ <&6 || :
      # Gone with the guard, should the guard have been ended first.
      kill -USR1 "$$" 2>/dev/null
    ) &
    guard_watcher=$!
  fi
  exec 6<&-
  while :; do
    guard_signal=""
    wait "$guarded"
    guard_status=$?
    case "$guard_signal" in
      stop) [ "$guard_status" -le 128 ] || continue ;;
      orphaned)
        # Where the output went may have gone with the script: nothing else is written.
        echo "The run of the tests ended before them: stopping them and what they started" >&2 || :
        exec >/dev/null 2>&1
        test_user_stop_job "$guarded" 5
        test_user_end_left "$guarded" "$guard_run" "$guard_account" "$$"
        wait "$guarded"
        guard_watcher=""
        ;;
    esac
    break
  done
  if [ -n "$guard_watcher" ]; then
    kill -KILL "$guard_watcher" 2>/dev/null
    wait "$guard_watcher" 2>/dev/null
  fi
  test_user_end_outlived "$guard_status" "$guard_stopped" "$guard_run" "$guard_account"
  [ -z "$guard_note" ] || echo "ended $guard_status" >&4 || :
  exit "$guard_status"
}

# test_user_end_outlived <status> <stopped or ''> <run folder or ''> <account or ''>: in the
# guard once its command has ended, what the command left of the session running, and what a
# test started that names the run's folder: asked to end (SIGTERM), killed when still there
# after 30 s. Told when the command was ended by a signal (ctest killed alone); at a command's
# own end, what is left is most often on its way out (xvfb-run ends its display server and does
# not wait for it). When the tests are being stopped already, they have been asked: a second
# signal could cut short what they do to end (a check of these scripts removing its accounts).
test_user_end_outlived() {
  outlived_told=""
  [ -n "$2" ] || [ "$1" -le 128 ] ||
    outlived_told="The command that ran the tests ended (exit status $1) while processes they started still ran: stopping them"
  test_user_end_rest "$$" "$2" "$3" "$4" "$outlived_told"
}

# test_user_end_rest <session or ''> <asked or ''> <run folder or ''> <account or ''> <message or
# ''>: what is left of a session whose first process (a guard) has nothing of its own left
# running, and the account's processes whose environment names the run's folder: asked to end
# (SIGTERM, the message told first) unless they have been asked already, killed when still there
# after 30 s.
test_user_end_rest() {
  rest_deadline=""
  while :; do
    rest="$(test_user_left "" "$3" "$4" "$1")"
    [ -n "$rest" ] || return 0
    if [ -z "$rest_deadline" ]; then
      if [ -z "$2" ]; then
        [ -z "$5" ] || echo "$5" >&2 || :
        # shellcheck disable=SC2086 # process numbers
        kill -TERM $rest 2>/dev/null || :
      fi
      rest_deadline=$(( $(date +%s) + 30 ))
    elif [ "$(date +%s)" -ge "$rest_deadline" ]; then
      break
    fi
    sleep 0.2
  done
  test_user_end_left "" "$3" "$4" "$1"
}

# test_user_left <command or ''> <run folder or ''> <account or ''> <session or ''>: the running
# processes of the session (the guard's, its number that of the guard) but the guard and what
# it runs itself besides the command, and the account's processes whose environment names the
# run's folder.
test_user_left() {
  if [ -n "$2" ] && [ -n "$3" ]; then test_user_users_of "$2" "$3" || :; fi
  [ -n "$4" ] || return 0
  test_user_processes | awk -v self="$4" -v job="$1" '
    { parent[$1] = $2; state[$1] = $4; session[$1] = $5 }
    END {
      for (p in parent)
        if (parent[p] == self && p != job) own[p] = 1
      do {
        grew = 0
        for (p in parent)
          if (!(p in own) && (parent[p] in own)) { own[p] = 1; grew = 1 }
      } while (grew)
      for (p in parent)
        if (session[p] == self && p != self && !(p in own) && state[p] != "Z") print p
    }'
}

# test_user_end_left <command> <run folder or ''> <account or ''> <session or ''>: kills what is
# left of the guard's session once it has stopped what it could (test_user_left).
test_user_end_left() {
  end_rounds=0
  while [ $end_rounds -lt 50 ]; do
    end_left="$(test_user_left "$1" "$2" "$3" "$4")"
    [ -n "$end_left" ] || return 0
    # shellcheck disable=SC2086 # process numbers
    kill -KILL $end_left 2>/dev/null || :
    end_rounds=$((end_rounds + 1))
    sleep 0.1
  done
}

# test_user_users_of <folder> [account]: the processes (of the account only, when one is given)
# whose environment names the folder or something in it. Fails for a name that holds a newline,
# which cannot be looked for (grep would take it for two names).
test_user_users_of() {
  case "$1" in
    *"
"*) return 1 ;;
  esac
  grep -laF -- "=$1/" /proc/[0-9]*/environ 2>/dev/null | while IFS=/ read -r _ _ user_pid _; do
    if [ -z "${2:-}" ] || [ "$(stat -c %U "/proc/$user_pid" 2>/dev/null)" = "$2" ]; then
      echo "$user_pid"
    fi
  done
  return 0
}

# The signals that end a run: each stops what test_user_stoppable runs, then ends the script
# (whose EXIT trap cleans up).
test_user_traps() {
  trap 'test_user_stop 130' INT
  trap 'test_user_stop 143' TERM
  trap 'test_user_stop 129' HUP
}

# test_user_stoppable <command>...: runs the command (as_test_user --own-session ..., or
# test_user_session ...) in the background and waits for it; its exit status. dash takes a
# trapped signal only once the command in the foreground has ended, which would let the tests
# run to their end: in the background, the trap is taken at once and stops the command's
# session. The session's guard gets the reading end of a pipe (6) whose writing end (5) only
# this script holds: when the script ends, whatever ends it, the pipe tells the guard. It also
# gets a note (4) whose reading end (3) only this script holds: the guard's session, and its end.
# Once the command has ended, what the guard has not stopped, having been ended outright itself,
# is stopped here (test_user_end_session) before the script goes on or cleans up.
test_user_stoppable() {
  test_user_traps
  stoppable_pipe="$(mktemp -d)" && mkfifo "$stoppable_pipe/pipe" && : >"$stoppable_pipe/note" &&
    exec 5<>"$stoppable_pipe/pipe" 6<"$stoppable_pipe/pipe" 4>"$stoppable_pipe/note" 3<"$stoppable_pipe/note" &&
    rm -r "$stoppable_pipe" || {
    echo "Cannot make a pipe in ${TMPDIR:-/tmp} to watch the tests with." >&2
    exit 1
  }
  TEST_USER_NOTE=1
  # Closed for good (a redirection of a function call would keep a copy to put back).
  (
    test_user_outlast
    exec 5>&- 3<&-
    "$@"
  ) &
  TEST_USER_JOB=$!
  exec 6<&- 4>&-
  stoppable_status=0
  wait "$TEST_USER_JOB" || stoppable_status=$?
  TEST_USER_JOB=""
  exec 5>&-
  test_user_end_session "$stoppable_status"
  test_user_traps
  return "$stoppable_status"
}

# test_user_end_session <status>: once the tests' command has ended with that status, what is
# left of the tests' session when its first process, the guard, did not note its end: ended
# outright (SIGKILL to it alone), it stopped nothing, and how the tests went is not known. What
# is left of the session and the account's processes whose environment names the run's folder
# are stopped as the guard would have (SIGTERM, then SIGKILL after 30 s), before the run's folder
# goes; a signal to the script meanwhile does not cut that short.
test_user_end_session() {
  [ -n "$TEST_USER_NOTE" ] || return 0
  TEST_USER_NOTE=""
  noted_session="" noted_end=""
  { read -r noted_session && read -r noted_end; } <&3 || :
  exec 3<&-
  case "$noted_session" in '' | *[!0-9]*) return 0 ;; esac
  [ -z "$noted_end" ] || return 0
  trap '' INT TERM HUP PIPE
  echo "The first process of the tests' session ended (exit status $1) before it could tell how the tests ended" >&2 || :
  noted_account=""
  [ -z "$TEST_USER_RUN" ] || noted_account=$VX_TEST_USER
  test_user_end_rest "$noted_session" "" "$TEST_USER_RUN" "$noted_account" \
    "Stopping what is left of the tests' session and what the tests started"
}

# The shells between the script and the tests' session take a signal to the script's process
# group (SIGTERM or SIGHUP to a job; SIGINT they ignore in the background) and go on waiting:
# through them the script finds the session to stop. What they start gets the signals as usual.
test_user_outlast() {
  trap : TERM HUP
}

test_user_stop() {
  trap '' INT TERM HUP
  # The reader of its output may have ended with the same signal (`test.sh | tee log`, Ctrl+C):
  # a line without a reader fails, and the tests are stopped and the run cleaned up all the same.
  trap '' PIPE
  if [ -n "$TEST_USER_WAITING" ]; then
    kill "$TEST_USER_WAITING" 2>/dev/null || :
  fi
  if [ -n "$TEST_USER_JOB" ]; then
    echo "Ended by a signal: stopping the tests and what they started" >&2 || :
    test_user_stop_job "$TEST_USER_JOB"
    wait "$TEST_USER_JOB" 2>/dev/null || :
    TEST_USER_JOB=""
    exec 5>&-
    test_user_end_session "$1"
  fi
  exit "$1"
}

# Each process's number, parent, group, state and session, from /proc (its name, in brackets,
# may hold anything: the fields are those after its last ") ").
test_user_processes() {
  cat /proc/[0-9]*/stat 2>/dev/null |
    sed -n 's/^\([0-9][0-9]*\) (.*) \([A-Za-z]\) \([0-9][0-9]*\) \([0-9][0-9]*\) \([0-9][0-9]*\) .*$/\1 \3 \4 \2 \5/p'
}

# test_user_stop_job <job> [bound]: asks the process groups under a job to end (SIGTERM): the
# sessions it started, and the job's own processes still in this script's group. Waits for them
# (at most the bound, 30 s unless given), then kills what is left of the groups (SIGKILL).
test_user_stop_job() {
  targets="$(test_user_processes | awk -v job="$1" -v self="$$" '
    { parent[$1] = $2; group[$1] = $3 }
    END {
      under[job] = 1
      do {
        grew = 0
        for (p in parent)
          if (!(p in under) && (parent[p] in under)) { under[p] = 1; grew = 1 }
      } while (grew)
      for (p in under)
        if (!(p in group)) continue
        else if (group[p] != group[self]) { if (!(group[p] in seen)) { seen[group[p]] = 1; print "-" group[p] } }
        else print p
    }')"
  [ -n "$targets" ] || return 0
  # dash's kill takes no "--": the signal first, then numbers, groups negative.
  # shellcheck disable=SC2086 # process and group numbers
  kill -TERM $targets 2>/dev/null || :
  stop_deadline=$(( $(date +%s) + ${2:-30} ))
  stop_polls=0
  while [ "$(date +%s)" -lt "$stop_deadline" ]; do
    # kill -0 reaches ended processes no one has reaped yet as well (where the first process
    # of the system does not reap them): a look at each process, which costs more, tells them
    # apart once a second.
    # shellcheck disable=SC2086
    test_user_signalable $targets || break
    stop_polls=$((stop_polls + 1))
    # shellcheck disable=SC2086
    [ $((stop_polls % 5)) -ne 0 ] || test_user_alive $targets || break
    sleep 0.2
  done
  # The groups only: a process number left over from the list may be another process's by now.
  stop_groups=""
  for stop_target in $targets; do
    case "$stop_target" in -*) stop_groups="$stop_groups $stop_target" ;; esac
  done
  # shellcheck disable=SC2086
  [ -z "$stop_groups" ] || ! test_user_alive $stop_groups || kill -KILL $stop_groups 2>/dev/null || :
}

# Whether a signal reaches any of the processes or groups (-<group>) given.
test_user_signalable() {
  for signalable in "$@"; do
    kill -0 "$signalable" 2>/dev/null && return 0
  done
  return 1
}

# Whether any of the processes or groups (-<group>) given is still running (not merely unreaped).
test_user_alive() {
  test_user_processes | awk -v targets="$*" '
    BEGIN { n = split(targets, t, " "); for (i = 1; i <= n; i++) wanted[t[i]] = 1 }
    $4 != "Z" && (($1 in wanted) || (("-" $3) in wanted)) { found = 1 }
    END { exit !found }'
}
