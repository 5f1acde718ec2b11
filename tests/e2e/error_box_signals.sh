#!/usr/bin/env bash
# SIGTERM, SIGINT and SIGHUP end the program at once with status 0 while an
# error box is open, in both modes: the saver's "Display mode cannot be
# changed" box and the dialog's "Unable to write to GALVENTRIS.INI" box.
# The box goes with the program, nothing of it is left, and the settings
# file is as it was. A saver killed outright takes its box with it too.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/guardian_helpers.sh"
source "$(dirname "$0")/dialog_helpers.sh"

# Waits until the program has ended with status 0, at most a second.
expect_ended_at_once() {
    local pid=$1 label=$2
    wait_exit "$pid" 1 || fail "$label: still running a second after the signal"
    [ "$EXIT_STATUS" -eq 0 ] || fail "$label: ended with status $EXIT_STATUS"
}

# Saver mode, on a server with no mode large enough: the error box opens
# over the saver's window.
start_xorg_dummy 600x400 320x240
use_temp_config
printf '[Config]\nSpeed=9\n' >"$INI"
cp "$INI" "$E2E_TMP/ini.before"
for signal in TERM INT HUP; do
    start_saver
    wait_for_message_box >/dev/null || fail "SIG$signal: no error box for the missing mode"
    kill -"$signal" "$SAVER_PID"
    expect_ended_at_once "$SAVER_PID" "the saver under its error box, SIG$signal"
    [ -z "$(message_box)" ] || fail "SIG$signal: the error box outlived the saver"
    expect_nothing_left "the saver under its error box, SIG$signal"
    cmp -s "$INI" "$E2E_TMP/ini.before" || fail "SIG$signal: the saver touched the settings file"
done
# Killed outright under its box, the saver takes the box with it.
start_saver
for i in $(seq 60); do
    [ -n "$(message_box)" ] && break
    sleep 0.05
done
[ -n "$(message_box)" ] || fail "SIGKILL: no error box for the missing mode"
kill -KILL "$SAVER_PID"
wait_exit "$SAVER_PID" 1 || fail "the saver outlived SIGKILL"
expect_nothing_left "the saver killed under its error box"
[ -z "$(message_box)" ] || fail "the error box outlived the killed saver"
echo "saver mode: each signal ended the saver under its error box at once; SIGKILL took the box too"

# Settings mode: a directory at the file's path refuses the write.
start_dialog_session
rm -rf "$INI"
mkdir "$INI"
for signal in TERM INT HUP; do
    start_dialog
    press Tab Up shift+Tab Return
    wait_for_other_window >/dev/null || fail "SIG$signal: no error box for the refused write"
    sleep 0.2
    expect_running
    kill -"$signal" "$DIALOG_PID"
    expect_ended_at_once "$DIALOG_PID" "the dialog under its error box, SIG$signal"
    expect_nothing_left "the dialog under its error box, SIG$signal"
    [ -d "$INI" ] && [ -z "$(ls -A "$INI")" ] || fail "SIG$signal: the settings file's path changed"
done
echo "settings mode: each signal ended the dialog under its error box at once"
