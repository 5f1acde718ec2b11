#!/usr/bin/env bash
# Every command line but "/S" shows the dialog and nothing else: the hidden
# saver window never opens a window, never changes the screen and says
# nothing on stderr, and leaving writes nothing.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/dialog_helpers.sh"
require xdpyinfo

setup() {
    start_dialog_session 1024x768x24
    rm -f "$INI"
}

# Starts the program with the command line, leaves the dialog by SIGTERM,
# and checks that nothing else happened.
expect_only_the_dialog() {
    local screen_before windows
    screen_before=$(xdpyinfo | grep dimensions)
    start_dialog "$@"
    windows=$(xdotool search --onlyvisible --pid "$DIALOG_PID") || fail "[$*] no window of the program's is visible"
    [ "$windows" = "$DIALOG_WINDOW" ] || fail "[$*] the program shows other windows: $windows"
    [ "$(xdpyinfo | grep dimensions)" = "$screen_before" ] || fail "[$*] the screen changed: $(xdpyinfo | grep dimensions)"
    kill -TERM "$DIALOG_PID"
    expect_dialog_ends "SIGTERM"
    expect_no_dialog_errors
    [ ! -e "$INI" ] || fail "[$*] the settings file was written"
}

case_no_argument_shows_only_the_dialog() { expect_only_the_dialog; }
case_the_configure_switch_shows_only_the_dialog() { expect_only_the_dialog /c; }
case_the_configure_switch_with_a_window_shows_only_the_dialog() { expect_only_the_dialog /c:1234; }
case_the_preview_switch_with_a_window_shows_only_the_dialog() { expect_only_the_dialog /p 1234; }
case_s_with_a_value_attached_shows_only_the_dialog() { expect_only_the_dialog /S:1; }
case_a_dash_s_shows_only_the_dialog() { expect_only_the_dialog -s; }
case_s_as_the_second_argument_shows_only_the_dialog() { expect_only_the_dialog /c /S; }
case_a_bare_s_shows_only_the_dialog() { expect_only_the_dialog S; }

run_case "$@"
