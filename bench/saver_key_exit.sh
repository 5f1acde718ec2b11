#!/usr/bin/env bash
# From a key press (xdotool) to the saver's exit, and to the desktop's mode
# being back, median of 20 runs each, without and with a window manager, on
# Xorg's dummy driver switching from a 1024x768 desktop to 640x480.
source "$(dirname "$0")/saver_lib.sh"
runs=${RUNS:-20}

# Key to exit, and key to the RandR notice that the screen is at the
# desktop's size again, in the same runs.
measure() {
    local label=$1 exits="" restores="" i t0
    for i in $(seq "$runs"); do
        start_saver
        [ "$(monitor_mode)" = 640x480 ] || fail "the saver did not switch to 640x480"
        start_mode_watch 1024 768
        t0=$(now_ms)
        xdotool key Shift_L
        expect_saver_ends "run $i, a key"
        exits+="$(($(now_ms) - t0))"$'\n'
        expect_mode_watch_done "run $i"
        restores+="$(($(cat "$E2E_TMP/back") - t0))"$'\n'
    done
    echo "$label: key to exit median $(echo -n "$exits" | median) ms, key to desktop mode median" \
        "$(echo -n "$restores" | median) ms ($runs runs; exits $(echo -n "$exits" | tr '\n' ' '))"
}

start_xorg_dummy 1024x768 800x600 640x480
measure "without a window manager"
start_wm
measure "under a window manager"
