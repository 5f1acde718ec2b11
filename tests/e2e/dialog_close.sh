#!/usr/bin/env bash
# Every way of leaving the dialog without OK leaves the settings file exactly
# as it was, also when the value was changed, and ends the program with 0.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/dialog_helpers.sh"

setup() {
    start_dialog_session
    ORIGINAL="$E2E_TMP/original.ini"
    printf '; written by hand\r\n[Config]\r\nSpeed = 300\r\n[Other]\r\nKey=1\r\n' >"$ORIGINAL"
    cp -p "$ORIGINAL" "$INI"
}

# Changes the value, leaves by the given way, and expects the file as it was.
leave_by() {
    start_dialog
    press Tab Down Down
    "$@"
    expect_dialog_ends "leaving by $*"
    cmp -s "$ORIGINAL" "$INI" || fail "leaving by $* changed the file: $(cat -A "$INI")"
    expect_no_dialog_errors
}
# The caption's close box, at the right end of matchbox's title bar.
click_close_box() { click_at 258 -11; }

case_close_by_enter_leaves_the_file_as_it_was() { leave_by press Tab Return; }
case_close_by_space_leaves_the_file_as_it_was() { leave_by press Tab space; }
case_close_clicked_leaves_the_file_as_it_was() { leave_by click_close; }
case_the_caption_close_box_leaves_the_file_as_it_was() { leave_by click_close_box; }
signal_dialog() { kill -"$1" "$DIALOG_PID"; }

case_sigterm_leaves_the_file_as_it_was() { leave_by signal_dialog TERM; }
case_sighup_leaves_the_file_as_it_was() { leave_by signal_dialog HUP; }

# In a session without a bus, the dialog starts none for Qt that would
# outlive it (libdbus would, through dbus-launch, where dbus-x11 is
# installed; elsewhere there is no bus to start).
case_without_a_session_bus_closing_leaves_no_bus_behind() {
    unset DBUS_SESSION_BUS_ADDRESS
    leave_by press Tab Return
    expect_nothing_left "the dialog in a session without a bus"
}

case_with_no_file_the_close_box_creates_none() {
    rm -f "$INI"
    start_dialog
    click_close_box
    expect_dialog_ends "the close box"
    [ ! -e "$INI" ] || fail "the close box created the settings file"
}

run_case "$@"
