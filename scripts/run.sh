#!/bin/sh
# Installs what is missing, builds the optimised programs and starts them.
set -e
. "$(dirname "$0")/env.sh"
"$REPO_ROOT/scripts/install-deps.sh"
cmake -S "$REPO_ROOT" -B "$REPO_ROOT/build/release" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVX_BUILD_TESTS=OFF
cmake --build "$REPO_ROOT/build/release" -j"$JOBS"

started=0
for app in "$REPO_ROOT/build/release/Apps/Orrinet/Orrinet_artefacts/Release/Orrinet" \
           "$REPO_ROOT/build/release/mixer/Lyrel_artefacts/Release/Lyrel"; do
  if [ -x "$app" ]; then
    echo "Starting $(basename "$app")"
    "$app" &
    started=$((started + 1))
  fi
done
if [ "$started" = 0 ]; then
  echo "Everything built. The programs themselves (Orrinet and Lyrel) are not part of the build yet: their application shells are still to come."
  exit 0
fi
wait
