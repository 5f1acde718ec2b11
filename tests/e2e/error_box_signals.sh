#!/usr/bin/env bash
# SIGTERM, SIGINT and SIGHUP end the program while an error box is open,
# without waiting for the box to be dismissed, in both modes: the saver's
# "Display mode cannot be changed" box and the dialog's "Unable to write to
# GALVENTRIS.INI" box. The status is 1, the failure's, as after any box.
# The box goes with the program, nothing of it is left, and the settings
# file is as it was. A saver killed outright takes its box with it too.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/dialog_helpers.sh"

# Saver mode, on a server with no mode large enough: the error box opens
# over the saver's window.
saver_under_its_box() {
    start_xorg_dummy 600x400 320x240
    use_temp_config
    store_speed 9
    cp "$INI" "$E2E_TMP/ini.before"
    launch_saver
    wait_for_message_box || fail "no error box for the missing mode: $(saver_errors)"
}

# Ends the saver under its error box with the signal.
expect_signal_ends_the_saver() {
    saver_under_its_box
    kill -"$1" "$SAVER_PID"
    expect_saver_fails "SIG$1 under the error box"
    expect_no_message_box "SIG$1: the error box outlived the saver"
    expect_nothing_left "the saver under its error box, SIG$1"
    cmp -s "$INI" "$E2E_TMP/ini.before" || fail "SIG$1: the saver touched the settings file"
}

case_sigterm_ends_the_saver_under_its_error_box() { expect_signal_ends_the_saver TERM; }
case_sigint_ends_the_saver_under_its_error_box() { expect_signal_ends_the_saver INT; }
case_sighup_ends_the_saver_under_its_error_box() { expect_signal_ends_the_saver HUP; }

case_a_saver_killed_under_its_error_box_takes_the_box_with_it() {
    saver_under_its_box
    kill -KILL "$SAVER_PID"
    wait_exit "$SAVER_PID" 5 || fail "the saver outlived SIGKILL"
    expect_nothing_left "the saver killed under its error box"
    expect_no_message_box "the error box outlived the killed saver"
}

# Settings mode: a directory at the file's path refuses the write.
expect_signal_ends_the_dialog() {
    start_dialog_session
    rm -rf "$INI"
    mkdir "$INI"
    start_dialog
    press Tab Up shift+Tab Return
    wait_for_other_window >/dev/null || fail "SIG$1: no error box for the refused write"
    expect_dialog_running "with the error box open"
    kill -"$1" "$DIALOG_PID"
    expect_dialog_fails "SIG$1 under the error box"
    expect_nothing_left "the dialog under its error box, SIG$1"
    [ -d "$INI" ] && [ -z "$(ls -A "$INI")" ] || fail "SIG$1: the settings file's path changed"
}

case_sigterm_ends_the_dialog_under_its_error_box() { expect_signal_ends_the_dialog TERM; }
case_sigint_ends_the_dialog_under_its_error_box() { expect_signal_ends_the_dialog INT; }
case_sighup_ends_the_dialog_under_its_error_box() { expect_signal_ends_the_dialog HUP; }

run_case "$@"
