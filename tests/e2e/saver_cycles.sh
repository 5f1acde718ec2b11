#!/usr/bin/env bash
# Many start-end cycles of the saver, ended by a key, a mouse movement and
# SIGTERM in turn: each ends with status 0 and gives the pointer back, and
# on a server with real modes the desktop's mode is back.
source "$(dirname "$0")/lib.sh"
require_probe cursor_state
# Under the sanitizers a cycle takes two or three times as long; a fifth
# as many still go through each way of ending many times.
cycles=100
[ "$E2E_TIME_SCALE" = 1 ] || cycles=20

# Runs the cycles; the desktop's mode, if given, must be back after each.
cycle() {
    local desktop_mode=${1:-} i how
    [ "$cycles" -gt 0 ] || fail "no cycles to run"
    start_wm
    use_temp_config
    move_pointer 300 200
    [ "$(cursor_state)" = shown ] || fail "the pointer is hidden before the first run"
    for ((i = 1; i <= cycles; i++)); do
        start_saver
        # The window takes the pointer's place once the window manager has
        # made it full screen.
        wait_until 5 cursor_is hidden || fail "cycle $i: the saver did not hide the pointer"
        if [ -n "$desktop_mode" ] && [ "$(monitor_mode)" != 640x480 ]; then
            fail "cycle $i: the saver runs in $(monitor_mode)"
        fi
        case $((i % 3)) in
        0) how="a key"; xdotool key Shift_L ;;
        1)
            how="the mouse"
            move_pointer 305 200
            wait_for_frames 2
            xdotool mousemove 360 200
            ;;
        2) how="SIGTERM"; kill -TERM "$SAVER_PID" ;;
        esac
        expect_saver_ends "cycle $i, ended by $how"
        [ "$(cursor_state)" = shown ] || fail "cycle $i, ended by $how: the pointer stayed hidden"
        if [ -n "$desktop_mode" ] && [ "$(monitor_mode)" != "$desktop_mode" ]; then
            fail "cycle $i, ended by $how: the screen stayed in $(monitor_mode)"
        fi
        # Put the pointer back where the next run expects it, inside the
        # saver's 640x480 too.
        move_pointer 300 200
    done
    expect_no_saver_errors
    echo "$cycles cycles: each ended with status 0 and gave the pointer${desktop_mode:+ and the desktop mode} back"
}

case_a_hundred_runs_in_a_row_each_give_the_pointer_back() {
    start_xvfb 1024x768x24
    cycle
}

case_a_hundred_runs_in_a_row_each_give_the_desktop_its_mode_back() {
    start_xorg_dummy 1024x768 800x600 640x480
    cycle 1024x768
}

run_case "$@"
