#!/bin/sh
# Installs what is missing, builds the optimised programs and starts them.
#   scripts/run.sh               build build/release, then start Orrinet and Lyrel
#   scripts/run.sh --build-only  build build/release (tests off) and start nothing
# With VX_SIMULATED_UNITS set and VX_WEB_SERVICE_URL not, Orrinet runs against the fake web
# service (tools/fakewebservice), started here and stopped when the programs end.
set -e
. "$(dirname "$0")/env.sh"

BUILD_ONLY=0
for arg in "$@"; do
  case "$arg" in
    --build-only) BUILD_ONLY=1 ;;
    -h|--help) sed -n '2,6p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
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
  echo "run.sh: build/release holds neither Orrinet nor Lyrel after the build" >&2
  exit 1
fi
if [ "$BUILD_ONLY" = 1 ]; then
  echo "Built in build/release:$programs"
  exit 0
fi

# The fake web service, for simulated units unless a web service is named.
fake_pid=""
fake_dir=""
stop_fake_web_service() {
  if [ -n "$fake_pid" ]; then
    kill -INT "$fake_pid" 2>/dev/null || true
    wait "$fake_pid" 2>/dev/null || true
    fake_pid=""
  fi
  [ -n "$fake_dir" ] && rm -rf "$fake_dir"
  fake_dir=""
}
case "$programs" in
  *Orrinet*)
    if [ -n "$VX_SIMULATED_UNITS" ] && [ -z "$VX_WEB_SERVICE_URL" ]; then
      fake="$REPO_ROOT/build/release/tools/orrinet-fakewebservice"
      if [ -x "$fake" ]; then
        fake_dir="$(mktemp -d)"
        trap 'stop_fake_web_service' EXIT
        trap 'stop_fake_web_service; exit 130' INT TERM
        "$fake" --address-file "$fake_dir/address" >"$fake_dir/log" 2>&1 &
        fake_pid=$!
        tries=0
        while [ ! -s "$fake_dir/address" ] && [ "$tries" -lt 100 ] && kill -0 "$fake_pid" 2>/dev/null; do
          sleep 0.1
          tries=$((tries + 1))
        done
        if [ -s "$fake_dir/address" ]; then
          VX_WEB_SERVICE_URL="$(cat "$fake_dir/address")"
          # The fake service answers the helpdesk's ticket form beside its web service.
          VX_HELPDESK_URL="${VX_WEB_SERVICE_URL%/ws/}/helpdesk/"
          export VX_WEB_SERVICE_URL VX_HELPDESK_URL
          echo "Orrinet uses the fake web service at $VX_WEB_SERVICE_URL"
        else
          echo "run.sh: the fake web service did not start; Orrinet uses the real one" >&2
          cat "$fake_dir/log" >&2
          stop_fake_web_service
        fi
      fi
    fi
    ;;
esac

app_pids=""
for app in $programs; do
  echo "Starting $(basename "$app")"
  "$app" &
  app_pids="$app_pids $!"
done
for pid in $app_pids; do
  wait "$pid" || true
done
stop_fake_web_service
