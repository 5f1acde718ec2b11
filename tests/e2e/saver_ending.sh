#!/usr/bin/env bash
# What ends the saver and what does not, driven from outside as a user and a
# desktop would: under a window manager on a 1024x768 screen, with the
# pointer resting away from the centre. The saver turns at its default
# speed, so every tick draws a frame: the frames are the clock by which a
# test knows the saver has seen what was done.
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

# The first movement takes the reference; 30 pixels from it, on one axis or
# on both at once, is still inside the dead zone.
case_thirty_pixels_from_where_the_pointer_was_first_seen_keep_it_running() {
    start_saver
    move_pointer 905 700
    wait_for_frames 2
    expect_saver_running "after a move of 5 pixels"
    move_pointer 935 700
    wait_for_frames 2
    expect_saver_running "30 pixels across from the reference"
    move_pointer 935 730
    wait_for_frames 2
    expect_saver_running "30 pixels on both axes from the reference"
    move_pointer 875 670
    wait_for_frames 2
    expect_saver_running "30 pixels the other way on both axes"
    kill -TERM "$SAVER_PID"
    expect_saver_ends "SIGTERM"
}

case_a_31_pixel_move_ends_it() {
    start_saver
    move_pointer 905 700
    wait_for_frames 2
    expect_saver_running "after a move of 5 pixels"
    xdotool mousemove 936 700
    expect_saver_ends "a move of 31 pixels"
    expect_no_saver_errors
}

case_a_31_pixel_move_down_ends_it() {
    start_saver
    move_pointer 905 700
    wait_for_frames 2
    xdotool mousemove 905 731
    expect_saver_ends "a move of 31 pixels down"
    expect_no_saver_errors
}

# Buttons and the wheel are not movement.
case_clicks_and_the_wheel_do_not_end_it() {
    start_saver
    xdotool click 1 click 2 click 3 click 4 click 5
    wait_for_frames 2
    expect_saver_running "after clicks and the wheel"
    kill -TERM "$SAVER_PID"
    expect_saver_ends "SIGTERM"
}

case_a_modifier_key_alone_ends_it() {
    start_saver
    xdotool key Shift_L
    expect_saver_ends "Shift alone"
    expect_no_saver_errors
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

case_sigterm_ends_it() {
    start_saver
    kill -TERM "$SAVER_PID"
    expect_saver_ends "SIGTERM"
    expect_no_saver_errors
}

case_sigint_ends_it() {
    start_saver
    kill -INT "$SAVER_PID"
    expect_saver_ends "SIGINT"
    expect_no_saver_errors
}

case_the_window_managers_close_request_ends_it() {
    require_probe wm_close
    start_saver
    wm_close "$SAVER_WINDOW"
    expect_saver_ends "the window manager's close request"
    expect_no_saver_errors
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
