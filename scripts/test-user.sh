# Sourced by test.sh and smoke.sh (after env.sh): the programs' users are not root, so when
# those scripts are started as root they install and build as root but run the tests and the
# programs as an ordinary account, where a path only root can write fails as it does for a
# user. Started by an ordinary user, they run as that user.
#
# VX_TEST_USER  the account (default vxtest, a system account made when missing). Set to root,
#               the tests run as root on purpose, and the output says so.
#
# The account gets no more than it needs, and nothing is opened to everyone: search (x) on
# each folder above the checkout it cannot pass (a checkout in root's home, for instance), read
# on what of the checkout it cannot read, and write on the test output of the build folder,
# each by an access control entry for that one account (setfacl). It runs with a home,
# temporary and XDG folders of its own, made for the run inside a folder it cannot write to,
# so a file made beside its temporary folder fails for it as it does for a user.

VX_TEST_USER="${VX_TEST_USER:-vxtest}"
TEST_USER_RUN=""

# True when the tests are to run as another account than this script's.
test_user_switches() {
  [ "$(id -u)" = 0 ] && [ "$VX_TEST_USER" != root ]
}

# Says who runs the tests, as that user sees itself.
test_user_describe() {
  as_test_user sh -c 'echo "$1 run as user $(id -un) (uid $(id -u)), HOME $HOME, TMPDIR ${TMPDIR:-unset}"' sh "$1"
  if [ "$(id -u)" = 0 ] && ! test_user_switches; then
    echo "($1 run as root because VX_TEST_USER=root: a path only root can write goes unnoticed.)"
  fi
}

test_user_fail() {
  echo "$1" >&2
  echo "The tests do not run as root in its place; VX_TEST_USER=root runs them as root on purpose." >&2
  exit 1
}

# Lets the account reach a folder: search (not read) on each folder above it, and on it,
# that the account cannot pass.
test_user_reach() {
  target="$1"
  current=""
  rest="${target#/}"
  while :; do
    current="$current/${rest%%/*}"
    case "$rest" in */*) rest="${rest#*/}" ;; *) rest="" ;; esac
    [ "$current" = "/" ] && continue
    if ! runuser -u "$VX_TEST_USER" -- test -x "$current" 2>/dev/null; then
      setfacl -m "u:$VX_TEST_USER:x" "$current" ||
        test_user_fail "Cannot let $VX_TEST_USER reach $current (setfacl failed)."
      echo "Gave $VX_TEST_USER search access (x, no read) to $current"
    fi
    [ -n "$rest" ] || break
  done
}

# Lets the account read the checkout where it cannot (one made with umask 077, for instance),
# leaving out .git and the compiler cache, which no test reads.
test_user_readable() {
  # Only ever this checkout's own tree (never / or a folder above it); symbolic links are left
  # alone, as setfacl would change what they point to, and so are other file systems.
  if [ "$REPO_ROOT" = / ] || [ ! -f "$REPO_ROOT/scripts/test-user.sh" ] || [ ! -f "$REPO_ROOT/CMakeLists.txt" ]; then
    test_user_fail "$REPO_ROOT is not the project's checkout: no access is given to it."
  fi
  list="$TEST_USER_RUN/unreadable"
  # A folder it cannot read hides what is in it, so again until nothing is left.
  rounds=0
  while :; do
    runuser -u "$VX_TEST_USER" -- find "$REPO_ROOT" -xdev \( -path "$REPO_ROOT/.git" -o -path "$REPO_ROOT/build/ccache" \
      -o -path "${CCACHE_DIR:-$REPO_ROOT/build/ccache}" -o -type l \) -prune -o \( -type f -o -type d \) \
      \( ! -readable -o -type d ! -executable \) -print0 \
      >"$list" 2>/dev/null || true
    [ -s "$list" ] || break
    rounds=$((rounds + 1))
    [ "$rounds" -le 64 ] || test_user_fail "Cannot give $VX_TEST_USER read access to $REPO_ROOT."
    echo "Gave $VX_TEST_USER read access (r, and x on folders) to $(tr -cd '\0' <"$list" | wc -c) files and folders of $REPO_ROOT"
    xargs -0 setfacl -m "u:$VX_TEST_USER:rX" <"$list" ||
      test_user_fail "Cannot give $VX_TEST_USER read access to $REPO_ROOT (setfacl failed)."
  done
  rm -f "$list"
}

# Lets the account write in these folders (made when missing) and in what they hold.
test_user_writable() {
  for folder in "$@"; do
    mkdir -p "$folder"
    setfacl -R -P -m "u:$VX_TEST_USER:rwX" "$folder" ||
      test_user_fail "Cannot let $VX_TEST_USER write in $folder (setfacl failed)."
  done
}

# Makes the account when missing and its folders for this run; lets it reach and read the
# checkout. Removes the run's folders when the calling script ends.
test_user_prepare() {
  test_user_switches || return 0
  if ! id -u "$VX_TEST_USER" >/dev/null 2>&1; then
    echo "Making the system account $VX_TEST_USER to run the tests as"
    useradd --system --create-home --home-dir "/var/lib/$VX_TEST_USER" "$VX_TEST_USER" ||
      test_user_fail "Cannot make the account $VX_TEST_USER."
  fi
  [ "$(id -u "$VX_TEST_USER")" != 0 ] || test_user_fail "$VX_TEST_USER is root: the tests need an ordinary account."
  command -v setfacl >/dev/null 2>&1 ||
    test_user_fail "setfacl (package acl) is needed to give $VX_TEST_USER access to the build."

  # The run's folder belongs to root and the account may only pass through it, so a file made
  # beside the account's own folders is refused, as in a user's /tmp or home.
  parent="${TMPDIR:-/tmp}"
  TEST_USER_RUN="$(mktemp -d "$parent/vxt.XXXXXX")" ||
    test_user_fail "Cannot make a folder for the tests' run in $parent."
  trap 'rm -rf "$TEST_USER_RUN"' EXIT
  trap 'exit 130' INT
  trap 'exit 143' TERM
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

# Runs a command as the test account, with the run's own home, temporary and XDG folders and
# no display, session bus or X authority of the caller's; as this script's user otherwise.
as_test_user() {
  if ! test_user_switches; then
    "$@"
    return
  fi
  (
    cd "$TEST_USER_RUN/home"
    exec runuser -u "$VX_TEST_USER" -- env -u DISPLAY -u XAUTHORITY -u DBUS_SESSION_BUS_ADDRESS \
      -u SUDO_USER -u SUDO_UID -u SUDO_GID -u SUDO_COMMAND -u MAIL \
      HOME="$TEST_USER_RUN/home" TMPDIR="$TEST_USER_RUN/tmp" \
      XDG_CONFIG_HOME="$TEST_USER_RUN/home/.config" XDG_DATA_HOME="$TEST_USER_RUN/home/.local/share" \
      XDG_STATE_HOME="$TEST_USER_RUN/home/.local/state" XDG_CACHE_HOME="$TEST_USER_RUN/home/.cache" \
      XDG_RUNTIME_DIR="$TEST_USER_RUN/run" "$@"
  )
}
