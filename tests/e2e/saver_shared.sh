#!/usr/bin/env bash
# What the saver does the same way on every back-end, one table of cases
# run against each: keys end it, the end signals end it, buttons do not,
# small moves of the pointer do not and a clear one does, the close request
# ends it, every other monitor is covered, and a monitor too small for its
# mode is reported. One behaviour a run:
#   saver_shared.sh x11_CASE | wayland_CASE
# Each behaviour is one function, given the back-end; each back-end is a
# small adapter below (x11_..., wayland_...) that starts its server and the
# saver, sends input and close requests, and looks at the monitors. A case
# x11_NAME runs the behaviour under Xvfb (or Xorg's dummy driver where it
# takes monitors and modes), a case wayland_NAME under headless sway.
source "$(dirname "$0")/lib.sh"
case ${1:-} in
wayland_*) source "$(dirname "$0")/wayland.sh" ;;
*)
    source "$(dirname "$0")/monitors.sh"
    require_probe wm_close
    ;;
esac

# The X11 adapter.
#
# The session: Xvfb at 1024x768 under a window manager, the pointer resting
# away from the centre (a place the saver takes for no movement of the
# user's), the moves counted in the screen's pixels from 5 pixels right of
# there. Monitors: Xorg's dummy driver, whose first monitor gets the saver
# and whose desktop is red.
x11_start_server() {
    use_temp_config
    start_xvfb 1024x768x24
    start_wm
    x11_rest_pointer
}
x11_start_monitors() {
    use_temp_config
    start_monitors "$1"
}
x11_start_small_server() {
    start_xorg_dummy 600x400 320x240
    use_temp_config
}
x11_rest_pointer() { move_pointer 900 700; }
x11_pointer_to() { move_pointer $((905 + $1)) $((700 + $2)); }
x11_start_saver() { start_saver; }
x11_key() { xdotool key "$1"; }
x11_buttons() { xdotool click 1 click 2 click 3 click 4 click 5; }
# The frames are the saver's clock: two frames on, it has seen what came
# before them.
x11_saw_it() { wait_for_frames 2; }
x11_close() { wm_close "$SAVER_WINDOW"; }
x11_picture_monitor() { echo DUMMY0; }
# The back-end maps its covers before its first frame, which start_saver
# waited for: the screenshot taken at once must show them.
x11_covered_everywhere() { :; }
x11_layout() { monitor_layout; }
x11_screenshot() { screenshot "$1"; }
x11_desktop_colour() { echo '#FF0000'; }
# xwd leaves the cursor out of its pictures.
x11_pointer_off_the_picture() { :; }
x11_cursor_gone() { :; }
x11_mode() { monitor_mode; }
x11_box_shown() { message_box_shown; }

# The Wayland adapter: headless sway with outputs of 1280x960 side by side
# (WL_SWAY_CONFIG may scale or turn them), the desktop blue, the pointer
# resting on the layout's coordinate 0 (where the saver takes no reference
# from it), the moves counted in the saver's pixels of the first output
# from its pixel 100,100. With several outputs, the second has the focus
# and so the picture: a full-screen window that names no output goes to
# the focused one.
wayland_start_server() {
    start_sway
    read -r WL_W WL_H WL_X0 WL_Y0 <<<"$(output_geometry HEADLESS-1 | tr 'x+' '  ')"
    echo "output HEADLESS-1: ${WL_W}x$WL_H at $WL_X0,$WL_Y0${WL_SWAY_CONFIG:+, $WL_SWAY_CONFIG}"
}
wayland_start_monitors() {
    WL_OUTPUTS=$1 start_sway
    WL_RING=HEADLESS-1
    if [ "$1" != 1 ]; then
        WL_RING=HEADLESS-2
        as_user swaymsg focus output "$WL_RING" >/dev/null
    fi
}
wayland_start_small_server() { WL_OUTPUT_SIZE=600x400 start_sway; }
wayland_rest_pointer() { pointer_set "$WL_X0" "$WL_Y0"; }
# The smallest pixel of the layout on an axis, from the output's origin,
# that falls on saver pixel s, for an output extent of size logical pixels
# over pixels of the saver's mode: logical s size pixels.
logical() { echo $((($1 * $2 + $3 - 1) / $3)); }
wayland_pointer_to() {
    pointer_set $((WL_X0 + $(logical $((100 + $1)) "$WL_W" 640))) $((WL_Y0 + $(logical $((100 + $2)) "$WL_H" 480)))
}
wayland_start_saver() { start_wl_saver; }
wayland_key() {
    wait_until 10 process_focused "$SAVER_PID" || fail "the saver does not have the keyboard focus"
    keys "$1"
}
wayland_buttons() {
    local button
    for button in button1 button3 button2 button4 button5; do
        pointer_button "$button"
    done
}
# The picture turns at each tick: twice turned, the saver has seen what
# came before.
wayland_saw_it() { frames_go_on "$WL_PICTURE" || fail "the saver stopped turning: $(saver_errors)"; }
wayland_close() { as_user swaymsg "[pid=$SAVER_PID] kill" >/dev/null; }
wayland_picture_monitor() { echo "$WL_RING"; }
wayland_covered_everywhere() { wait_until 10 covered_everywhere; }
wayland_layout() { outputs_layout; }
wayland_screenshot() { wl_screenshot "$1"; }
wayland_desktop_colour() { echo "#$WL_DESKTOP"; }
# grim shows sway's cursor, which may stay over the saver (see
# park_pointer).
wayland_pointer_off_the_picture() { park_pointer "$1"; }
wayland_cursor_gone() { cursor_gone "$1"; }
wayland_mode() { output_mode HEADLESS-1; }
wayland_box_shown() { [ -n "$(sway_window Vantaline "$SAVER_PID")" ]; }

# The behaviours. Each takes the back-end first; the adapter's functions
# are named BACKEND_WHAT.

# A key ends it, a modifier alone included.
a_key_ends_it() {
    local on=$1
    "${on}_start_server"
    "${on}_start_saver"
    "${on}_key" Shift_L
    expect_saver_ends "Shift alone" 10
    expect_no_saver_errors
}
case_x11_a_key_ends_it() { a_key_ends_it x11; }
case_wayland_a_key_ends_it() { a_key_ends_it wayland; }

# SIGTERM, SIGINT and SIGHUP end it with status 0.
the_end_signals_end_it() {
    local on=$1 signal
    "${on}_start_server"
    for signal in TERM INT HUP; do
        "${on}_start_saver"
        kill -"$signal" "$SAVER_PID"
        expect_saver_ends "SIG$signal" 10
    done
    expect_no_saver_errors
}
case_x11_the_end_signals_end_it() { the_end_signals_end_it x11; }
case_wayland_the_end_signals_end_it() { the_end_signals_end_it wayland; }

# Buttons and the wheel are no movement. The pointer moves a little first,
# inside the dead zone, so that it is over the saver's window in the
# server's eyes, and its buttons go there.
buttons_and_the_wheel_do_not_end_it() {
    local on=$1
    "${on}_start_server"
    store_speed 6
    "${on}_rest_pointer"
    "${on}_start_saver"
    "${on}_pointer_to" 0 0
    "${on}_buttons"
    "${on}_saw_it"
    expect_saver_running "after clicks and the wheel"
    kill -TERM "$SAVER_PID"
    expect_saver_ends "SIGTERM" 10
}
case_x11_buttons_and_the_wheel_do_not_end_it() { buttons_and_the_wheel_do_not_end_it x11; }
case_wayland_buttons_and_the_wheel_do_not_end_it() { buttons_and_the_wheel_do_not_end_it wayland; }

# The dead zone. The first movement after the first frame takes the
# reference; 30 pixels from it, on either axis or on both, either way,
# leave the saver running; 31 end it, across, down or up.
moves_of_30_pixels_keep_it_running() {
    local on=$1 move
    "${on}_start_server"
    store_speed 6
    "${on}_rest_pointer"
    "${on}_start_saver"
    # The saver sees the moves in their order: once it has seen the last,
    # it would have ended at any of them.
    for move in "0 0" "30 0" "0 30" "30 30" "-30 -30"; do
        # shellcheck disable=SC2086 # the move is two numbers
        "${on}_pointer_to" $move
    done
    "${on}_saw_it"
    expect_saver_running "after moves of 30 pixels from the reference"
    kill -TERM "$SAVER_PID"
    expect_saver_ends "SIGTERM" 10
}
a_move_of_31_pixels_ends_it() {
    local on=$1 move
    "${on}_start_server"
    store_speed 6
    for move in "31 0" "0 31" "0 -31"; do
        "${on}_rest_pointer"
        "${on}_start_saver"
        "${on}_pointer_to" 0 0
        "${on}_saw_it"
        expect_saver_running "after the move that takes the reference"
        # shellcheck disable=SC2086 # the move is two numbers
        "${on}_pointer_to" $move
        expect_saver_ends "a move to $move from the reference" 10
    done
    expect_no_saver_errors
}
case_x11_moves_of_30_pixels_keep_it_running() { moves_of_30_pixels_keep_it_running x11; }
case_wayland_moves_of_30_pixels_keep_it_running() { moves_of_30_pixels_keep_it_running wayland; }
case_x11_a_move_of_31_pixels_ends_it() { a_move_of_31_pixels_ends_it x11; }
case_wayland_a_move_of_31_pixels_ends_it() { a_move_of_31_pixels_ends_it wayland; }
# The compositor may scale or turn an output: the dead zone is still in the
# saver's pixels.
case_wayland_moves_of_30_pixels_keep_it_running_at_scale_1_5() {
    WL_SWAY_CONFIG="output HEADLESS-1 scale 1.5" moves_of_30_pixels_keep_it_running wayland
}
case_wayland_a_move_of_31_pixels_ends_it_at_scale_1_5() {
    WL_SWAY_CONFIG="output HEADLESS-1 scale 1.5" a_move_of_31_pixels_ends_it wayland
}
case_wayland_moves_of_30_pixels_keep_it_running_turned_90() {
    WL_SWAY_CONFIG="output HEADLESS-1 transform 90" moves_of_30_pixels_keep_it_running wayland
}
case_wayland_a_move_of_31_pixels_ends_it_turned_90() {
    WL_SWAY_CONFIG="output HEADLESS-1 transform 90" a_move_of_31_pixels_ends_it wayland
}

# The close request (a window manager's, a compositor's) ends it, on one
# monitor and where it covers several.
the_close_request_ends_it() {
    local on=$1 monitors=${2:-}
    if [ -n "$monitors" ]; then
        "${on}_start_monitors" "$monitors"
    else
        "${on}_start_server"
    fi
    "${on}_start_saver"
    "${on}_covered_everywhere" || fail "not every monitor is covered"
    "${on}_close"
    expect_saver_ends "the close request" 10
    expect_no_saver_errors
}
case_x11_the_close_request_ends_it() { the_close_request_ends_it x11; }
case_wayland_the_close_request_ends_it() { the_close_request_ends_it wayland; }
case_x11_the_close_request_ends_it_over_two_monitors() { the_close_request_ends_it x11 2; }
case_wayland_the_close_request_ends_it_over_two_monitors() { the_close_request_ends_it wayland 2; }

# Every monitor is dark: nothing of the desktop shows anywhere, the
# picture's monitor shows the ring, and every other monitor is black.
every_monitor_is_covered() {
    local on=$1 monitors=$2 ring
    "${on}_start_monitors" "$monitors"
    ring=$("${on}_picture_monitor")
    "${on}_pointer_off_the_picture" "$ring"
    store_speed 0
    "${on}_start_saver"
    "${on}_covered_everywhere" || fail "not every monitor is covered"
    "${on}_cursor_gone" "$ring"
    "${on}_screenshot" "$E2E_TMP/covered.png" || fail "no screenshot"
    expect_dark_with_ring_on "$E2E_TMP/covered.png" "$ring" "$("${on}_desktop_colour")" "$("${on}_layout")"
    "${on}_key" Shift_L
    expect_saver_ends "a key" 10
    expect_no_saver_errors
}
case_x11_one_monitor_is_covered() { every_monitor_is_covered x11 1; }
case_wayland_one_monitor_is_covered() { every_monitor_is_covered wayland 1; }
case_x11_two_monitors_are_covered() { every_monitor_is_covered x11 2; }
case_wayland_two_monitors_are_covered() { every_monitor_is_covered wayland 2; }
case_x11_three_monitors_are_covered() { every_monitor_is_covered x11 3; }
case_wayland_three_monitors_are_covered() { every_monitor_is_covered wayland 3; }

# A monitor smaller than the saver's mode: the mode error, on standard
# error and in a box, the monitor's mode untouched, and an end signal still
# ends the program under the box, with the failure's status.
a_monitor_too_small_gives_the_mode_error() {
    local on=$1 mode
    "${on}_start_small_server"
    mode=$("${on}_mode")
    start_bare_saver
    wait_until 10 grep -qx 'vantaline: Display mode cannot be changed (640x480 16bit)' "$E2E_TMP/saver.err" ||
        fail "no mode error: $(saver_errors)"
    wait_until 20 "${on}_box_shown" || fail "no error box: $(saver_errors)"
    [ "$("${on}_mode")" = "$mode" ] || fail "the mode changed from $mode to $("${on}_mode")"
    kill -TERM "$SAVER_PID"
    expect_saver_fails "SIGTERM under the error box" 10
}
case_x11_a_monitor_too_small_gives_the_mode_error() { a_monitor_too_small_gives_the_mode_error x11; }
case_wayland_a_monitor_too_small_gives_the_mode_error() { a_monitor_too_small_gives_the_mode_error wayland; }

run_case "$@"
