#!/usr/bin/env bash
# A write that fails shows "Unable to write to GALVENTRIS.INI" and leaves the
# dialog open with its value: the user can leave with Close, or try again.
# Either way the program ends with status 1, as after any failure it
# reported.
# A directory standing at the file's path refuses the write, even for root.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/dialog_helpers.sh"

setup() {
    start_dialog_session
    rm -rf "$INI"
    mkdir "$INI"
}

# Presses OK, expects the error box, dismisses it and gives the focus back
# to the dialog.
refused_ok() {
    local box
    press shift+Tab Return
    box=$(wait_for_other_window) || fail "no error box appeared"
    expect_dialog_running "with the error box open"
    [ "$(xdotool getwindowname "$box")" = "Vantaline" ] || fail "the error box is called $(xdotool getwindowname "$box")"
    [ -z "${SHOT:-}" ] || screenshot "$SHOT"
    xdotool windowfocus --sync "$box"
    press Return
    wait_until 5 window_gone "$box" || fail "Return did not dismiss the error box"
    [ -n "$(visible_window '^ Vantaline$')" ] || fail "the dialog went away with the error"
    expect_dialog_running "after the error box"
    grep -qxF "vantaline: Unable to write to GALVENTRIS.INI" "$DIALOG_ERR" || fail "stderr holds: $(cat "$DIALOG_ERR")"
    xdotool windowfocus --sync "$DIALOG_WINDOW"
}
window_gone() {
    ! xdotool search --onlyvisible --name Vantaline | grep -qx "$1"
}

case_a_refused_write_says_so_and_close_then_leaves() {
    start_dialog
    press Tab Up
    SHOT="${DIALOG_SHOTS:-$E2E_TMP}/dialog_refused_write.png" refused_ok
    press Tab Tab Return
    expect_dialog_fails "Close"
    [ -d "$INI" ] || fail "the directory at the file's path went away"
}

# Once writing works, the value shown before the error is the one stored.
case_ok_again_once_writing_works_stores_the_value_shown() {
    start_dialog
    press Tab Up Up
    refused_ok
    rmdir "$INI"
    press Return
    expect_dialog_fails "the second OK"
    grep -qx 'Speed=8' "$INI" || fail "the second OK stored: $(cat "$INI")"
}

run_case "$@"
