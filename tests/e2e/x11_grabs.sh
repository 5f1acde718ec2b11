#!/usr/bin/env bash
# The saver holds the keyboard while it runs, and however it ends another
# client can grab the keyboard at once afterwards: nothing of its grabs
# outlives it. While its error box is open it holds no grab. Another
# client that holds the keyboard when the saver starts only delays it; one
# that never lets go makes it give the screen back and say why.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/x11_helpers.sh"
require_probe wm_close

setup() {
    use_temp_config
    # The crash signals would leave a core file in the working directory.
    ulimit -c 0
    let_crash_signals_kill
}

# Starts the saver, ends it the given way, and expects the keyboard free.
expect_keyboard_free_after() {
    local ending=$1
    start_xvfb 640x480x16
    store_speed 6
    move_pointer 300 200
    start_saver
    expect_keyboard_held "while the saver runs, before its end by $ending"
    case $ending in
    key) xdotool key Shift_L ;;
    mouse)
        move_pointer 305 200
        wait_for_frames 2
        xdotool mousemove 360 200
        ;;
    close) wm_close "$SAVER_WINDOW" ;;
    *) kill -"$ending" "$SAVER_PID" ;;
    esac
    wait_exit "$SAVER_PID" 5 || fail "the saver outlived its end by $ending"
    expect_keyboard_free "the end by $ending (status $EXIT_STATUS)"
}

case_the_keyboard_is_free_at_once_after_a_key() { expect_keyboard_free_after key; }
case_the_keyboard_is_free_at_once_after_a_movement() { expect_keyboard_free_after mouse; }
case_the_keyboard_is_free_at_once_after_sigterm() { expect_keyboard_free_after TERM; }
case_the_keyboard_is_free_at_once_after_sigint() { expect_keyboard_free_after INT; }
case_the_keyboard_is_free_at_once_after_sighup() { expect_keyboard_free_after HUP; }
case_the_keyboard_is_free_at_once_after_the_close_request() { expect_keyboard_free_after close; }
case_the_keyboard_is_free_at_once_after_sigkill() { expect_keyboard_free_after KILL; }
case_the_keyboard_is_free_at_once_after_a_crash() { expect_keyboard_free_after SEGV; }

# Under the error box the grabs are let go, for the box to have the keys,
# and after a signal there they stay let go.
case_the_keyboard_is_free_under_the_error_box_and_after_sigterm_there() {
    start_xvfb 320x240x24
    launch_saver
    wait_for_message_box || fail "no error box for the missing mode: $(saver_errors)"
    expect_keyboard_free "the error box opened"
    kill -TERM "$SAVER_PID"
    expect_saver_fails "SIGTERM under the error box"
    expect_keyboard_free "SIGTERM under the error box"
}

# Another client takes the keyboard for the given milliseconds just before
# the saver starts.
hold_keyboard() {
    x11_probe hold-grab "$1" >"$E2E_TMP/holder" &
    HOLDER=$!
    E2E_PIDS+=("$HOLDER")
    wait_until 5 grep -q held "$E2E_TMP/holder" || fail "the other client could not take the keyboard: $(cat "$E2E_TMP/holder")"
}

# Held for a moment, as a menu being closed holds it: the saver keeps
# trying, has the keyboard as soon as it is free, and a key ends it.
case_a_keyboard_held_for_a_moment_is_taken_once_free() {
    start_xorg_dummy 1024x768 800x600 640x480
    hold_keyboard 500
    start_bare_saver
    find_saver_window
    wait_exit "$HOLDER" 5 || fail "the other client kept the keyboard"
    wait_until 2 keyboard_held || fail "the saver did not take the keyboard once it was free"
    expect_saver_running "once it had the keyboard"
    xdotool key Shift_L
    expect_saver_ends "a key once it had the keyboard"
}

# Never free: after a second of trying the saver gives the screen back and
# ends with a failure status, saying why.
case_a_keyboard_never_free_makes_it_give_the_screen_back_and_say_why() {
    start_xorg_dummy 1024x768 800x600 640x480
    hold_keyboard 30000
    start_bare_saver
    wait_exit "$SAVER_PID" 5 || fail "the saver kept running without the keyboard"
    [ "$EXIT_STATUS" -eq 1 ] || fail "the saver without the keyboard ended with status $EXIT_STATUS"
    grep -qx 'vantaline: the keyboard cannot be had: another program holds it' <(saver_errors) ||
        fail "it said: $(saver_errors)"
    [ "$(current_mode)" = 1024x768 ] || fail "the saver without the keyboard left $(current_mode)"
    expect_nothing_left "the saver without the keyboard"
}

run_case "$@"
