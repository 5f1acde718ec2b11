#!/usr/bin/env bash
# A write that fails shows "Unable to write to GALVENTRIS.INI" and leaves the
# dialog open with its value: the user can leave with Close, or try again.
# A directory standing at the file's path refuses the write, even for root.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/dialog_helpers.sh"

start_dialog_session
message="Unable to write to GALVENTRIS.INI"

# Presses OK, expects the error box, dismisses it and gives the focus back
# to the dialog.
refused_ok() {
    press shift+Tab Return
    local box
    box=$(wait_for_other_window) || fail "no error box appeared"
    sleep 0.2
    expect_running
    [ "$(xdotool getwindowname "$box")" = "Vantaline" ] || fail "the error box is called $(xdotool getwindowname "$box")"
    [ -n "${SHOT:-}" ] && screenshot "$SHOT"
    xdotool windowfocus --sync "$box"
    press Return
    for _ in $(seq 40); do
        xdotool search --onlyvisible --name Vantaline | grep -qx "$box" || break
        sleep 0.05
    done
    xdotool search --onlyvisible --name Vantaline | grep -qx "$box" && fail "Return did not dismiss the error box"
    xdotool search --onlyvisible --name Vantaline | grep -qx "$DIALOG_WINDOW" || fail "the dialog went away with the error"
    expect_running
    grep -qxF "vantaline: $message" "$DIALOG_ERR" || fail "stderr holds: $(cat "$DIALOG_ERR")"
    xdotool windowfocus --sync "$DIALOG_WINDOW"
}

# The error, then Close: the program ends, the directory is still there.
rm -rf "$INI"
mkdir "$INI"
start_dialog
press Tab Up
SHOT="${DIALOG_SHOTS:-$PWD}/dialog_refused_write.png" refused_ok
press Tab Tab Return
expect_exit_0
[ -d "$INI" ] || fail "the directory at the file's path went away"

# The error, then OK again once writing works: the value shown before the
# error is the one stored.
start_dialog
press Tab Up Up
refused_ok
rmdir "$INI"
press Return
expect_exit_0
grep -qx 'Speed=8' "$INI" || fail "the second OK stored: $(cat "$INI")"

echo "PASS"
