#!/usr/bin/env bash
# The speed dialog as a native Wayland client of a headless sway, with no X
# server: OK, by key and by click, stores the value shown; Close and the
# compositor's close request store nothing. The compositor places it.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/wayland.sh"

start_sway

# Starts the dialog with the given stored value and waits for it; sets
# DIALOG_X and DIALOG_Y to its client area's corner on the output.
start_wl_dialog() {
    printf '[Config]\nSpeed=%s\n' "$1" >"$INI"
    launch_program vantaline
    local window shell w h
    window=$(wait_for_sway_window " Vantaline") || fail "the dialog did not appear: $(program_errors)"
    read -r shell DIALOG_X DIALOG_Y w h <<<"$window"
    [ "$shell" = xdg_shell ] || fail "the dialog runs through $shell, not natively"
    [ "${w}x$h" = 266x127 ] || fail "the dialog is ${w}x$h"
    # Keys sent before the toolkit has taken the keyboard focus are lost.
    sleep 0.5
}

click_at() {
    pointer_set $((DIALOG_X + $1)) $((DIALOG_Y + $2))
    pointer_click
}

expect_stored() {
    [ "$(cat "$INI")" = "$(printf '[Config]\nSpeed=%s' "$1")" ] || fail "$2: the file holds $(cat "$INI")"
}

# The focus starts on OK; Tab reaches the spin box, Shift+Tab goes back
# (wayvnc presses Shift itself for the keysym of Shift+Tab).
start_wl_dialog 6
keys Tab Up Up ISO_Left_Tab Return
expect_program_ends "OK by Return"
expect_stored 8 "OK by Return"

start_wl_dialog 10
keys Tab Up
click_at 213 30
expect_program_ends "OK clicked"
expect_stored 11 "OK clicked"

start_wl_dialog 12
keys Tab Up
click_at 213 70
expect_program_ends "Close clicked"
expect_stored 12 "Close clicked"

start_wl_dialog 12
keys Tab Up
as_user swaymsg "[pid=$WL_PID] kill" >/dev/null
expect_program_ends "the compositor's close request"
expect_stored 12 "the compositor's close request"

[ -z "$(program_errors)" ] || fail "the dialog reported: $(program_errors)"
echo PASS
