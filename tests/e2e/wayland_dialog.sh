#!/usr/bin/env bash
# The speed dialog as a native Wayland client of a headless sway, with no X
# server, one behaviour a run: wayland_dialog.sh CASE. OK, by key and by
# click, stores the value shown; Close and the compositor's close request
# store nothing. The compositor places the dialog. Keys and clicks go
# through one VNC session, so that they arrive in the order sent.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/wayland.sh"
source "$(dirname "$0")/dialog_helpers.sh"

# Starts the dialog with the given stored value and waits until it has the
# keyboard focus; sets DIALOG_X and DIALOG_Y to its client area's corner.
start_wl_dialog() {
    store_speed "$1"
    launch_dialog
    wait_until 20 dialog_mapped || fail "the dialog did not appear: $(cat "$DIALOG_ERR")"
    local shell w h
    read -r shell DIALOG_X DIALOG_Y w h <<<"$(sway_window " Vantaline" "$DIALOG_PID")"
    [ "$shell" = xdg_shell ] || fail "the dialog runs through $shell, not natively"
    [ "${w}x$h" = 266x127 ] || fail "the dialog is ${w}x$h"
    wait_until 10 process_focused "$DIALOG_PID" || fail "the dialog does not have the keyboard focus"
}

dialog_mapped() {
    [ -n "$(sway_window " Vantaline" "$DIALOG_PID")" ]
}

# A click at a point of the dialog's client area, as vnc_keys takes it
# among the keys.
vnc_click_at() {
    echo "click:$((DIALOG_X + $1)),$((DIALOG_Y + $2))"
}

# The focus starts on OK; Tab reaches the spin box, Shift+Tab goes back
# (wayvnc presses Shift itself for the keysym of Shift+Tab).
case_ok_by_return() {
    start_wl_dialog 6
    keys Tab Up Up ISO_Left_Tab Return
    expect_dialog_ends "OK by Return"
    expect_stored 8 "OK by Return"
}

case_ok_clicked() {
    start_wl_dialog 10
    keys Tab Up "$(vnc_click_at 213 30)"
    expect_dialog_ends "OK clicked"
    expect_stored 11 "OK clicked"
}

case_close_clicked() {
    start_wl_dialog 12
    keys Tab Up "$(vnc_click_at 213 70)"
    expect_dialog_ends "Close clicked"
    expect_stored 12 "Close clicked"
}

case_compositor_close() {
    start_wl_dialog 12
    keys Tab Up
    as_user swaymsg "[pid=$DIALOG_PID] kill" >/dev/null
    expect_dialog_ends "the compositor's close request"
    expect_stored 12 "the compositor's close request"
}

setup() {
    start_sway
}

teardown() {
    expect_no_dialog_errors
}

run_case "$@"
