#!/usr/bin/env bash
# The display mode on a server that can really switch: Xorg's dummy driver
# with a chosen list of modes. The saver takes 640x480, or the smallest 4:3
# mode above it, or the smallest of any ratio, and the desktop's mode is back
# after it ends however it ended; with nothing large enough it says so and
# still runs until a key.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/x11_helpers.sh"

# Starts the saver on a server offering the given modes and checks the mode
# it runs in; sets DESKTOP_MODE to the desktop's.
expect_running_in() {
    local expected=$1
    shift
    start_xorg_dummy "$@"
    use_temp_config
    DESKTOP_MODE=$(monitor_mode)
    start_saver
    [ "$(monitor_mode)" = "$expected" ] || fail "modes $*: running in $(monitor_mode), not $expected"
}

expect_desktop_mode_back() {
    [ "$(monitor_mode)" = "$DESKTOP_MODE" ] || fail "$(monitor_mode) after $1, not $DESKTOP_MODE"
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

# Only the monitor changes its mode: the X screen keeps its size, and a
# window manager that fits its windows to the screen (matchbox) leaves a
# window where and as it was, while the saver runs and afterwards.
case_the_screen_keeps_its_size_and_a_window_its_place_through_a_run() {
    local screen window
    start_xorg_dummy 1024x768 800x600 640x480
    use_temp_config
    start_wm
    start_other_window 100 100 400 300
    screen=$(xdpyinfo | grep dimensions) || fail "xdpyinfo cannot read the screen"
    window=$(window_geometry "$OTHER_WINDOW")
    start_saver
    [ "$(monitor_mode)" = 640x480 ] || fail "the saver runs in $(monitor_mode)"
    [ "$(xdpyinfo | grep dimensions)" = "$screen" ] || fail "while it runs the screen is $(xdpyinfo | grep dimensions)"
    [ "$(window_geometry "$OTHER_WINDOW")" = "$window" ] ||
        fail "while it runs the window lies at $(window_geometry "$OTHER_WINDOW"), not $window"
    xdotool key Shift_L
    expect_saver_ends "a key"
    [ "$(monitor_mode)" = 1024x768 ] || fail "afterwards the monitor is in $(monitor_mode)"
    [ "$(xdpyinfo | grep dimensions)" = "$screen" ] || fail "afterwards the screen is $(xdpyinfo | grep dimensions)"
    [ "$(window_geometry "$OTHER_WINDOW")" = "$window" ] ||
        fail "afterwards the window lies at $(window_geometry "$OTHER_WINDOW"), not $window"
    expect_no_saver_errors
}

# The pointer is where the user left it once the saver is gone: the 640x480
# mode pushes a pointer beyond it onto what is left of the monitor, and the
# desktop's mode coming back does not bring it back by itself.
case_the_pointer_comes_back_where_it_was() {
    local row x y round
    start_xorg_dummy 1024x768 800x600 640x480
    use_temp_config
    start_wm
    for row in "1000 700" "300 200" "1023 0"; do
        read -r x y <<<"$row"
        for round in 1 2; do
            move_pointer "$x" "$y"
            start_saver
            xdotool key Shift_L
            expect_saver_ends "a key"
            pointer_at "$x" "$y" ||
                fail "the pointer left at $x,$y is at $(xdotool getmouselocation) after run $round"
        done
    done
    expect_no_saver_errors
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
    [ "$(monitor_mode)" = 600x400 ] || fail "the mode changed to $(monitor_mode)"
    xdotool windowfocus "$MESSAGE_BOX" key Return
    expect_no_message_box "Return did not dismiss it"
    expect_saver_running "without a display"
    xdotool windowfocus "$SAVER_WINDOW" key Shift_L
    expect_saver_fails "a key without a display"
}

run_case "$@"
