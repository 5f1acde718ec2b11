#!/usr/bin/env bash
# The display mode on a server that can really switch: Xorg's dummy driver
# with a chosen list of modes. The saver takes 640x480, or the smallest 4:3
# mode above it, or the smallest of any ratio, and the desktop's mode is back
# after it ends however it ended; with nothing large enough it says so and
# still runs until a key.
source "$(dirname "$0")/lib.sh"

# Starts the saver on a server offering the given modes and checks the mode
# it runs in; sets DESKTOP_MODE to the desktop's.
expect_running_in() {
    local expected=$1
    shift
    start_xorg_dummy "$@"
    use_temp_config
    DESKTOP_MODE=$(current_mode)
    start_saver
    [ "$(current_mode)" = "$expected" ] || fail "modes $*: running in $(current_mode), not $expected"
}

expect_desktop_mode_back() {
    [ "$(current_mode)" = "$DESKTOP_MODE" ] || fail "$(current_mode) after $1, not $DESKTOP_MODE"
}

case_it_runs_at_640x480_and_a_key_gives_the_desktop_its_mode_back() {
    expect_running_in 640x480 1024x768 800x600 640x480
    xdotool key Shift_L
    expect_saver_ends "a key"
    expect_desktop_mode_back "a key"
}

case_sigterm_gives_the_desktop_its_mode_back() {
    expect_running_in 640x480 1024x768 800x600 640x480
    kill -TERM "$SAVER_PID"
    expect_saver_ends "SIGTERM"
    expect_desktop_mode_back "SIGTERM"
}

case_without_640x480_it_takes_the_smallest_4_by_3_mode_above() {
    expect_running_in 800x600 1280x1024 1024x768 800x600 720x400
    xdotool key Shift_L
    expect_saver_ends "a key"
    expect_desktop_mode_back "a key"
}

case_without_a_4_by_3_mode_it_takes_the_smallest_mode_above() {
    expect_running_in 960x540 1280x720 960x540 1280x1024
    xdotool key Shift_L
    expect_saver_ends "a key"
    expect_desktop_mode_back "a key"
}

# Nothing large enough: the error box, the mode untouched, and the window
# still ends with a key once the box is dismissed, with the failure's
# status: a launcher must not take the run for a good one.
case_with_no_mode_large_enough_it_says_so_and_runs_until_a_key() {
    start_xorg_dummy 600x400 320x240
    use_temp_config
    launch_saver
    wait_for_message_box || fail "no message box for the missing mode: $(saver_errors)"
    grep -qx 'vantaline: Display mode cannot be changed (640x480 16bit)' <(saver_errors) ||
        fail "unexpected report: $(saver_errors)"
    [ "$(current_mode)" = 600x400 ] || fail "the mode changed to $(current_mode)"
    xdotool windowfocus "$MESSAGE_BOX" key Return
    expect_no_message_box "Return did not dismiss it"
    expect_saver_running "without a display"
    xdotool windowfocus "$SAVER_WINDOW" key Shift_L
    expect_saver_fails "a key without a display"
}

run_case "$@"
