#!/usr/bin/env bash
# From SIGKILL to the saver to the desktop's mode being back, as RandR
# notices it, median of 20 runs, without and with a window manager, on
# Xorg's dummy driver switching from a 1024x768 desktop to 640x480. The
# screen guardian is what puts the mode back.
source "$(dirname "$0")/saver_lib.sh"
runs=${RUNS:-20}

measure() {
    local label=$1 restores="" i t0
    for i in $(seq "$runs"); do
        start_saver
        [ "$(monitor_mode)" = 640x480 ] || fail "the saver did not switch to 640x480"
        start_mode_watch 1024 768
        t0=$(now_ms)
        kill -KILL "$SAVER_PID"
        wait_exit "$SAVER_PID" 5 || fail "run $i: the saver outlived SIGKILL"
        [ "$EXIT_STATUS" -eq 137 ] || fail "run $i: the saver ended with status $EXIT_STATUS before the kill"
        # A guardian that never puts the mode back ends the run here.
        expect_mode_watch_done "run $i"
        restores+="$(($(cat "$E2E_TMP/back") - t0))"$'\n'
    done
    echo "$label: kill to desktop mode median $(echo -n "$restores" | median) ms" \
        "($runs runs: $(echo -n "$restores" | tr '\n' ' '))"
}

start_xorg_dummy 1024x768 800x600 640x480
measure "without a window manager"
start_wm
measure "under a window manager"
