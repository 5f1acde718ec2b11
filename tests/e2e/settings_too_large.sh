#!/usr/bin/env bash
# A settings file far larger than any written by hand, here 1 GB (sparse)
# with Speed=12 at its start, is not read: both modes start at once with the
# default speed, say so once, and still end at once on a signal; OK refuses
# to rewrite the file and leaves it as it was.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/dialog_helpers.sh"

MESSAGE="vantaline: GALVENTRIS.INI is larger than 1 MiB: the default settings are used"

setup() {
    start_dialog_session
    printf '[Config]\nSpeed=12\n' >"$INI"
    truncate -s 1G "$INI"
    FILE_BEFORE=$(file_state)
}

# Everything about the file that a rewrite would change.
file_state() {
    stat -c '%i %s %b %.9Y' "$INI"
    head -c 64 "$INI" | od -c
}

expect_file_as_it_was() {
    [ "$(file_state)" = "$FILE_BEFORE" ] || fail "$1: the file changed: $(file_state)"
}

window_gone() {
    ! xdotool search --onlyvisible --name Vantaline | grep -qx "$1"
}

case_the_dialog_opens_at_once_and_ok_leaves_the_file_as_it_was() {
    local box
    start_dialog
    press Return
    box=$(wait_for_other_window) || fail "OK showed no error box; it wrote: $(cat "$DIALOG_ERR")"
    expect_dialog_running "with the error box open"
    xdotool windowfocus --sync "$box"
    press Return
    wait_until 5 window_gone "$box" || fail "Return did not dismiss the error box"
    expect_file_as_it_was "after OK"
    [ "$(cat "$DIALOG_ERR")" = "$(printf '%s\n' "$MESSAGE" "vantaline: Unable to write to GALVENTRIS.INI")" ] ||
        fail "stderr holds: $(cat "$DIALOG_ERR")"
    # With the file gone, OK stores what the dialog shows: the default 6,
    # not the 12 at the file's start.
    rm "$INI"
    xdotool windowfocus --sync "$DIALOG_WINDOW"
    press Return
    # The refusal was a failure reported in the run: the run ends as one.
    expect_dialog_fails "the second OK"
    expect_stored 6 "the second OK"
}

# The saver reads the file for each of its two windows, and says it once.
case_the_saver_starts_at_once_says_so_once_and_ends_on_sigterm() {
    start_saver
    kill -TERM "$SAVER_PID"
    expect_saver_ends "SIGTERM"
    [ "$(saver_errors)" = "$MESSAGE" ] || fail "the saver wrote: $(saver_errors)"
    expect_file_as_it_was "after the saver"
}

run_case "$@"
