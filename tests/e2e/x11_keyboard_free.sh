#!/usr/bin/env bash
# However the saver ends (a key, the mouse, SIGTERM, SIGINT, SIGHUP, the
# window manager's close request, a kill or a crash, or a signal under its
# error box), another client can grab the keyboard at once afterwards:
# nothing of the saver's grabs outlives it. While its error box is open the
# saver holds no grab either.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/x11_helpers.sh"
use_temp_config
# The crash signals would leave a core file in the working directory.
ulimit -c 0

start_xvfb 640x480x16
xdotool mousemove 300 200
for ending in key mouse TERM INT HUP close KILL SEGV; do
    start_saver
    expect_keyboard_held "while the saver runs, before its end by $ending"
    case $ending in
    key) xdotool key Shift_L ;;
    mouse) xdotool mousemove 305 200 && sleep 0.15 && xdotool mousemove 360 200 ;;
    close) "${WM_CLOSE:?WM_CLOSE must name the close request helper}" "$(saver_window_id)" ;;
    *) kill -"$ending" "$SAVER_PID" ;;
    esac
    wait_exit "$SAVER_PID" 3 || fail "the saver outlived its end by $ending"
    expect_keyboard_free "the end by $ending (status $EXIT_STATUS)"
    echo "ended by $ending (status $EXIT_STATUS): the keyboard was free at once"
    xdotool mousemove 300 200
done

# Under the error box the grabs are let go, for the box to have the keys,
# and after a signal there they stay let go.
start_xvfb 320x240x24
launch_saver
wait_for_message_box >/dev/null || fail "no error box for the missing mode"
expect_keyboard_free "the error box opened"
kill -TERM "$SAVER_PID"
expect_saver_ends "SIGTERM under the error box"
expect_keyboard_free "SIGTERM under the error box"
echo "ended by SIGTERM under its error box: the keyboard was free at once"
