#!/usr/bin/env bash
# What ends the saver and what does not, driven from outside as a user and a
# desktop would: under a window manager on a 1024x768 screen, with the
# pointer resting away from the centre. The saver turns at its default
# speed, so every tick draws a frame: the frames are the clock by which a
# test knows the saver has seen what was done. What ends it the same way on
# every back-end (keys, the end signals, the dead zone, the close request)
# and what does not (buttons) is in saver_shared.sh.
source "$(dirname "$0")/lib.sh"

setup() {
    start_xvfb 1024x768x24
    start_wm
    use_temp_config
    move_pointer 900 700
}

# The set-up's own report of the pointer is not a movement of the user's.
case_the_pointer_resting_keeps_it_running() {
    start_saver
    wait_for_frames 5
    expect_saver_running "with the pointer resting"
    kill -TERM "$SAVER_PID"
    expect_saver_ends "SIGTERM"
}

case_a_key_ends_it_even_before_the_first_frame() {
    launch_saver
    xdotool key Escape
    expect_saver_ends "Escape as soon as the window appeared"
    expect_no_saver_errors
}

# A movement while the window appears, however far, is not the user; the
# reference is taken after the first frame.
case_a_move_while_it_starts_does_not_end_it() {
    launch_saver
    move_pointer 100 100
    wait_for_frames 2
    expect_saver_running "after a move during start-up"
    move_pointer 105 100
    wait_for_frames 2
    expect_saver_running "after a small move"
    kill -TERM "$SAVER_PID"
    expect_saver_ends "SIGTERM"
}

# A hang-up after the focus went elsewhere, when the saver may be waiting
# for events with no timeout, still ends it at once.
case_sighup_after_the_focus_went_elsewhere_ends_it() {
    local root
    start_saver
    root=$(xwininfo -root | awk '/Window id/ { print $4 }')
    xdotool windowfocus "$root"
    wait_until 5 focus_is "$root" || fail "the focus did not go to the root window"
    expect_saver_running "after losing the focus"
    kill -HUP "$SAVER_PID"
    expect_saver_ends "SIGHUP"
    expect_no_saver_errors
}
focus_is() {
    [ "$(printf '0x%x' "$(xdotool getwindowfocus)")" = "$(printf '0x%x' "$1")" ]
}

run_case "$@"
