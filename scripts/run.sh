#!/bin/sh
# Installs what is missing, builds the optimised programs and starts them.
#   scripts/run.sh               build build/release, then start Orrinet and Lyrel
#   scripts/run.sh --build-only  build build/release (tests off) and start nothing
set -e
. "$(dirname "$0")/env.sh"

BUILD_ONLY=0
for arg in "$@"; do
  case "$arg" in
    --build-only) BUILD_ONLY=1 ;;
    -h|--help) sed -n '2,4p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "run.sh: unknown argument '$arg' (see --help)" >&2; exit 2 ;;
  esac
done

"$REPO_ROOT/scripts/install-deps.sh"
cmake -S "$REPO_ROOT" -B "$REPO_ROOT/build/release" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVX_BUILD_TESTS=OFF
cmake --build "$REPO_ROOT/build/release" -j"$JOBS"

programs=""
for name in Orrinet Lyrel; do
  app="$(find_program_binary "$REPO_ROOT/build/release" "$name")"
  [ -n "$app" ] && programs="$programs $app"
done

if [ -z "$programs" ]; then
  echo "Everything built in build/release. The programs themselves (Orrinet and Lyrel) are not part of the build yet: their application shells are still to come."
  exit 0
fi
if [ "$BUILD_ONLY" = 1 ]; then
  echo "Built in build/release:$programs"
  exit 0
fi
for app in $programs; do
  echo "Starting $(basename "$app")"
  "$app" &
done
wait
