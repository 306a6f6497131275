#!/bin/sh
# Lyrel's processor use while it sits idle on the simulated interface: first with the mixer
# window open (meters moving), then with it closed (only the status icon). Runs on a display of
# its own under a window manager, with folders of its own, and prints the share of one core the
# process used over each span, thread by thread.
#   bench/lyrel_idle_cpu.sh [path to Lyrel] [seconds per span]
# The program given should be a release build (build/release/mixer/Lyrel_artefacts/Release/Lyrel).
# Set IDLE_CPU_PIN to a processor list (e.g. 0) to run the program on those processors alone.
set -e
LYREL=${1:-build/release/mixer/Lyrel_artefacts/Release/Lyrel}
SPAN=${2:-60}
[ -x "$LYREL" ] || { echo "no program at $LYREL" >&2; exit 1; }

. "$(dirname "$0")/idle_cpu_common.sh"
export HOME="$WORK/home"
export XDG_CONFIG_HOME="$HOME/.config" XDG_DATA_HOME="$HOME/.local/share" XDG_CACHE_HOME="$HOME/.cache"
# Meeting folders of its own (a folder standing for "/" in "/run/user/<uid>" and "/tmp", taken by
# a program run from its build folder): a Lyrel the user runs is neither reached nor ended.
export XDG_RUNTIME_DIR="$HOME/run" LYREL_INSTANCE_ROOT="$HOME/system" LYREL_SIMULATED_INTERFACE=lyrel
# Nothing answers here, so no update notice comes up.
export LYREL_SOFTWARE_FEED_URL=http://127.0.0.1:9/lyrel.json LYREL_FIRMWARE_FEED_URL=http://127.0.0.1:9/products.json
unset LYREL_DEBUG
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
startDesktop

(runPinned "$LYREL") >"$WORK/lyrel.log" 2>&1 &
PROGRAM_PID=$!
# The first connection asks before the software mixer takes over: OK is bottom right.
waitFor "xdotool search --onlyvisible --pid $PROGRAM_PID --name '^WARNING$'"
BOX=$(xdotool search --onlyvisible --pid "$PROGRAM_PID" --name '^WARNING$' | head -1)
eval "$(xdotool getwindowgeometry --shell "$BOX")"
xdotool mousemove --window "$BOX" $((WIDTH * 80 / 100)) $((HEIGHT * 86 / 100)) click 1
waitFor "xdotool search --onlyvisible --pid $PROGRAM_PID --name '^Lyrel$'"

sleep 5 # past the start's own work
measure "mixer window open"
"$LYREL" -hide
waitFor "! xdotool search --onlyvisible --pid $PROGRAM_PID --name '^Lyrel$'"
sleep 5
measure "mixer window closed"
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"
"$LYREL" -exitall
