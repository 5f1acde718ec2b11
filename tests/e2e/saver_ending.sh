#!/usr/bin/env bash
# What ends the saver and what does not, driven from outside as a user and a
# desktop would: under a window manager on a 1024x768 screen, with the
# pointer resting away from the centre.
source "$(dirname "$0")/lib.sh"

start_xvfb 1024x768x24
start_wm
use_temp_config
xdotool mousemove 900 700

# Resting, then a small movement: the set-up's own pointer report must not
# have become the reference. Then the dead zone's edge: 30 stays, 31 ends.
start_saver
sleep 0.6
expect_saver_running "with the pointer resting"
xdotool mousemove 905 700
sleep 0.3
expect_saver_running "after a move of 5 pixels"
xdotool mousemove 935 700
sleep 0.3
expect_saver_running "30 pixels from the reference"
xdotool mousemove 935 730
sleep 0.3
expect_saver_running "30 pixels on both axes"
xdotool mousemove 936 700
expect_saver_ends "31 pixels from the reference"

# Buttons and the wheel are not movement.
start_saver
xdotool click 1 click 3 click 4 click 5
sleep 0.3
expect_saver_running "after clicks and the wheel"
# A modifier alone is a key.
xdotool key Shift_L
expect_saver_ends "Shift alone"

# A movement while the window appears, however far, is not the user.
launch_saver
xdotool mousemove 100 100
sleep 0.5
expect_saver_running "after a move during start-up"
xdotool mousemove 105 100
sleep 0.3
expect_saver_running "after a small move"
kill -TERM "$SAVER_PID"
expect_saver_ends "SIGTERM"

start_saver
kill -INT "$SAVER_PID"
expect_saver_ends "SIGINT"

start_saver
"${WM_CLOSE:?WM_CLOSE must name the close request helper}" "$(xdotool search --name ' Vantaline' | head -n 1)"
expect_saver_ends "the window manager's close request"

# A hang-up while the saver is inactive and waits for events with no
# timeout still ends it at once.
start_saver
xdotool windowfocus "$(xwininfo -root | awk '/Window id/ { print $4 }')"
sleep 0.5
expect_saver_running "after losing the focus"
kill -HUP "$SAVER_PID"
expect_saver_ends "SIGHUP while inactive"

[ -z "$(saver_errors)" ] || fail "the saver reported: $(saver_errors)"
