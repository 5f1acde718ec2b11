#!/usr/bin/env bash
# From SIGKILL to the saver to the desktop's mode being back, as RandR
# notices it, median of 20 runs, without and with a window manager, on
# Xorg's dummy driver switching from a 1024x768 desktop to 640x480. The
# screen guardian is what puts the mode back.
source "$(dirname "$0")/saver_lib.sh"
runs=${RUNS:-20}

measure() {
    local label=$1 restores="" i t0 watcher
    for i in $(seq "$runs"); do
        start_saver
        [ "$(current_mode)" = 640x480 ] || fail "the saver did not switch to 640x480"
        start_mode_watch 1024 768
        watcher=$WATCHER
        t0=$(now_ms)
        kill -KILL "$SAVER_PID"
        wait "$SAVER_PID" 2>/dev/null || true
        # A guardian that never puts the mode back ends the run here.
        timeout 5 tail --pid="$watcher" -f /dev/null || fail "run $i: the desktop's mode did not come back"
        restores+="$(($(cat "$E2E_TMP/back") - t0))"$'\n'
    done
    echo "$label: kill to desktop mode median $(echo -n "$restores" | median) ms" \
        "($runs runs: $(echo -n "$restores" | tr '\n' ' '))"
}

start_xorg_dummy 1024x768 800x600 640x480
measure "without a window manager"
start_wm
measure "under a window manager"
