#!/usr/bin/env bash
# Many start-end cycles of the saver, ended by a key, a mouse movement and
# SIGTERM in turn: each ends with status 0 and gives the pointer back, and
# on a server with real modes (SERVER=xorg) the desktop's mode is back.
source "$(dirname "$0")/lib.sh"
cycles=${CYCLES:-100}
cursor_state=${CURSOR_STATE:?CURSOR_STATE must name the cursor probe}

if [ "${SERVER:-xvfb}" = xorg ]; then
    start_xorg_dummy 1024x768 800x600 640x480
    desktop_mode=1024x768
else
    start_xvfb 1024x768x24
    desktop_mode=""
fi
start_wm
use_temp_config
xdotool mousemove 300 200

[ "$("$cursor_state")" = shown ] || fail "the pointer is hidden before the first run"
for ((i = 1; i <= cycles; i++)); do
    start_saver
    [ "$("$cursor_state")" = hidden ] || fail "cycle $i: the saver did not hide the pointer"
    if [ -n "$desktop_mode" ] && [ "$(current_mode)" != 640x480 ]; then
        fail "cycle $i: the saver runs in $(current_mode)"
    fi
    case $((i % 3)) in
    0) how="a key"; xdotool key Shift_L ;;
    1) how="the mouse"; xdotool mousemove 305 200; sleep 0.15; xdotool mousemove 360 200 ;;
    2) how="SIGTERM"; kill -TERM "$SAVER_PID" ;;
    esac
    expect_saver_ends "cycle $i, ended by $how"
    [ "$("$cursor_state")" = shown ] || fail "cycle $i, ended by $how: the pointer stayed hidden"
    if [ -n "$desktop_mode" ] && [ "$(current_mode)" != "$desktop_mode" ]; then
        fail "cycle $i, ended by $how: the screen stayed in $(current_mode)"
    fi
    # Put the pointer back where the next run expects it, inside the
    # saver's 640x480 too.
    xdotool mousemove 300 200
done
[ -z "$(saver_errors)" ] || fail "the saver reported: $(saver_errors)"
echo "$cycles cycles on ${SERVER:-xvfb}: each ended with status 0 and gave the pointer${desktop_mode:+ and the desktop mode} back"
