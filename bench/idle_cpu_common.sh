# Shared by the idle benches: a display of their own under a window manager, and the share of
# one core a process used over a span, thread by thread. Sourced; the caller sets SPAN and
# PROGRAM_PID (the process measured), and may set IDLE_CPU_PIN to a processor list (e.g. 0)
# on which alone the measured program runs (see runPinned).

WORK=$(mktemp -d)
DISPLAY_NUMBER=$(( 200 + $$ % 500 ))
export DISPLAY=:$DISPLAY_NUMBER
XVFB=
WM=
PANEL=
PROGRAM_PID=
finish() {
    [ -n "$PROGRAM_PID" ] && kill "$PROGRAM_PID" 2>/dev/null
    [ -n "$PANEL" ] && kill "$PANEL" 2>/dev/null
    [ -n "$WM" ] && kill "$WM" 2>/dev/null
    [ -n "$XVFB" ] && kill "$XVFB" 2>/dev/null
    rm -rf "$WORK"
}
trap finish EXIT

waitFor() { # command, at most that many tries a second apart (default 30)
    i=0
    until eval "$1" >/dev/null 2>&1; do
        i=$((i + 1)); [ $i -lt "${2:-30}" ] || { echo "gave up waiting for: $1" >&2; exit 1; }
        sleep 1
    done
}

startDesktop() { # "panel" adds tint2, a panel with a status area, as a desktop has
    # -noreset: the look that tells the display is up is its first client, and a server that
    # resets once its last client leaves turns away whoever connects next for a moment.
    Xvfb "$DISPLAY" -screen 0 1600x1000x24 -nolisten tcp -noreset >"$WORK/xvfb.log" 2>&1 &
    XVFB=$!
    waitFor "xdpyinfo"
    openbox >"$WORK/wm.log" 2>&1 &
    WM=$!
    waitFor "xprop -root _NET_SUPPORTING_WM_CHECK | grep -q 'window id'"
    if [ "$1" = panel ]; then
        tint2 >"$WORK/panel.log" 2>&1 &
        PANEL=$!
        waitFor "xdotool search --name '^tint2$'"
    fi
}

runPinned() { # program and arguments, run in place of the calling shell
    if [ -n "$IDLE_CPU_PIN" ]; then exec taskset -c "$IDLE_CPU_PIN" "$@"; else exec "$@"; fi
}

# Processor time in nanoseconds and voluntary switches (the thread slept: one wake-up each) of
# every thread of PROGRAM_PID: "task name nanoseconds switches" a line. The time is the
# scheduler's own count (schedstat) rather than the user and system times of stat, which are
# sampled at the kernel's tick: a program that wakes for well under a tick at a steady rate of
# its own, as the meters do, is counted by chance there.
threadTicks() {
    for task in /proc/"$PROGRAM_PID"/task/*; do
        ns=$(cut -d' ' -f1 "$task/schedstat" 2>/dev/null) || continue
        switches=$(awk '/^voluntary_ctxt_switches/ { print $2 }' "$task/status" 2>/dev/null) || continue
        name=$(tr ' ' '_' <"$task/comm" 2>/dev/null) || continue
        echo "$task $name $ns $switches"
    done
}

# Prints the process's share of one core over SPAN seconds and its wake-ups a second, then
# those of each thread that used any processor time.
measure() { # label
    threadTicks >"$WORK/before"
    sleep "$SPAN"
    threadTicks >"$WORK/after"
    awk -v hz=1000000000 -v s="$SPAN" -v label="$1" '
        NR == FNR { b[$1] = $3; w[$1] = $4; next }
        { d = $3 - b[$1]; k = $4 - w[$1]; total += d; wakes += k
          if (d > 0) lines = lines sprintf ("    %-24s %5.2f %%  %6.1f wake-ups/s\n", $2, d * 100 / hz / s, k / s) }
        END { printf "%s: %.2f %% of one core over %d s, %.1f wake-ups/s\n%s", label, total * 100 / hz / s, s, wakes / s, lines }' \
        "$WORK/before" "$WORK/after"
}
