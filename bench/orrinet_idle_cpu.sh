#!/bin/sh
# Orrinet's processor use while it sits idle: first on a simulated unit with the unit's window
# open, then with no unit at all. Each run has a display of its own under a window manager and
# folders of its own, and prints the share of one core the process used over the span, thread
# by thread.
#   bench/orrinet_idle_cpu.sh [path to Orrinet] [seconds per span] [unit model]
# The program given should be a release build (build/release/Apps/Orrinet/Orrinet_artefacts/Release/Orrinet).
# Set IDLE_CPU_PIN to a processor list (e.g. 0) to run the program on those processors alone.
set -e
ORRINET=${1:-build/release/Apps/Orrinet/Orrinet_artefacts/Release/Orrinet}
SPAN=${2:-30}
UNIT=${3:-tessel}
[ -x "$ORRINET" ] || { echo "no program at $ORRINET" >&2; exit 1; }

. "$(dirname "$0")/idle_cpu_common.sh"
startDesktop panel

clickIn() { # window name, x and y in percent of the window
    waitFor "xdotool search --onlyvisible --pid $PROGRAM_PID --name '$1'" 120
    sleep 3 # a window just shown may not take clicks yet
    # The widest of the windows by that name is the one seen; a small one may share its name.
    best=0
    for box in $(xdotool search --onlyvisible --pid "$PROGRAM_PID" --name "$1" 2>/dev/null); do
        eval "$(xdotool getwindowgeometry --shell "$box")"
        [ "$WIDTH" -gt "$best" ] && best=$WIDTH && cx=$((X + WIDTH * $2 / 100)) && cy=$((Y + HEIGHT * $3 / 100))
    done
    xdotool mousemove "$cx" "$cy" click 1
}

# One run: a fresh home, the program on the given units, idle once its windows are up.
run() { # label, units ("" for none), window to wait for
    home="$WORK/home-$2"
    mkdir -p "$home/run" && chmod 700 "$home/run"
    (
        export HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_DATA_HOME="$home/.local/share"
        export XDG_CACHE_HOME="$home/.cache" XDG_RUNTIME_DIR="$home/run"
        # Meeting folders of its own (a folder standing for "/" in "/run/user/<uid>" and "/tmp",
        # taken by a program run from its build folder): an Orrinet the user runs takes no start.
        export VX_INSTANCE_ROOT="$home/system"
        # Nothing answers here, so no service keeps it busy.
        export VX_WEB_SERVICE_URL=https://127.0.0.1:9
        if [ -n "$2" ]; then export VX_SIMULATED_UNITS="$2"; else unset VX_SIMULATED_UNITS; fi
        runPinned "$ORRINET"
    ) >"$WORK/orrinet.log" 2>&1 &
    PROGRAM_PID=$!
    # A first start welcomes, then offers to sign in: continue as a guest.
    clickIn "^Welcome$" 50 76
    clickIn "^Sign in to your account$" 78 70
    waitFor "xdotool search --onlyvisible --pid $PROGRAM_PID --name '$3'" 120
    sleep 10 # past the start's own work
    measure "$1"
    kill -INT "$PROGRAM_PID"
    i=0
    while kill -0 "$PROGRAM_PID" 2>/dev/null && [ $i -lt 60 ]; do sleep 1; i=$((i + 1)); done
    kill -KILL "$PROGRAM_PID" 2>/dev/null || true
    PROGRAM_PID=
}

run "unit window open ($UNIT)" "$UNIT" "^Dravon $(echo "$UNIT" | sed 's/^./\U&/') "
run "no unit" "" "^Orrinet [0-9.]*$"
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"
