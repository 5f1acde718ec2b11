#!/usr/bin/env bash
# Every command line but "/S" shows the dialog and nothing else: the hidden
# saver window never opens a window, never changes the screen and says
# nothing on stderr, and leaving writes nothing.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/dialog_helpers.sh"

start_dialog_session 1024x768x24
screen_before=$(xdpyinfo | grep dimensions)

command_lines=("" "/c" "/c:1234" "/p 1234" "/S:1" "-s" "/c /S" "S")
for line in "${command_lines[@]}"; do
    rm -f "$INI"
    # shellcheck disable=SC2086
    start_dialog $line
    sleep 0.3
    windows=$(xdotool search --onlyvisible --pid "$DIALOG_PID" 2>/dev/null || true)
    [ "$windows" = "$DIALOG_WINDOW" ] || fail "[$line] the program shows other windows: $windows"
    [ "$(xdpyinfo | grep dimensions)" = "$screen_before" ] || fail "[$line] the screen changed: $(xdpyinfo | grep dimensions)"
    [ "$(xdotool getwindowname "$DIALOG_WINDOW")" = " Vantaline" ] || fail "[$line] the window is not the dialog"
    kill -TERM "$DIALOG_PID"
    expect_exit_0
    [ ! -s "$DIALOG_ERR" ] || fail "[$line] stderr: $(cat "$DIALOG_ERR")"
    [ ! -e "$INI" ] || fail "[$line] the settings file was written"
done

echo "PASS"
