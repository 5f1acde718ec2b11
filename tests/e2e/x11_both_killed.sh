#!/usr/bin/env bash
# When the saver and its guardian die at the same instant, the desktop
# stays in the saver's mode only until the program starts again: its next
# start, in either mode, puts the desktop back first. A saver started then
# gives the desktop its own modes back at its end, not the dead saver's.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/monitors.sh"
source "$(dirname "$0")/guardian_helpers.sh"
source "$(dirname "$0")/x11_helpers.sh"
use_temp_config
use_temp_runtime

start_monitors 2
start_wm
desktop=$(monitor_layout)

# Kills the running saver and its guardian in one go, the guardian first so
# that it cannot put anything back, and checks that the modes stay wrong.
kill_both() {
    local guardian
    guardian=$(program_processes screen-guardian)
    [ -n "$guardian" ] || fail "no guardian runs beside the saver"
    kill -KILL "$guardian" "$SAVER_PID"
    wait_exit "$SAVER_PID" 3 || fail "the saver outlived SIGKILL"
    expect_nothing_left "the saver and its guardian killed"
    [ "$(monitor_geometry DUMMY0)" = 640x480+0+0 ] || fail "the kill left $(monitor_layout | tr '\n' ' ')"
}

# The dialog.
start_saver
kill_both
"$(vantaline_binary)" 2>"$E2E_TMP/dialog.err" &
dialog=$!
E2E_PIDS+=("$dialog")
wait_for_window Vantaline >/dev/null || fail "no dialog appeared: $(cat "$E2E_TMP/dialog.err")"
[ "$(monitor_layout)" = "$desktop" ] || fail "with the dialog up: $(monitor_layout | tr '\n' ' ')"
kill -TERM "$dialog"
wait_exit "$dialog" 5 || fail "the dialog outlived SIGTERM"
echo "the dialog's start put the desktop back"

# The saver: it puts the desktop back before taking its mode, so that what
# it gives back at its end is the desktop's.
start_saver
kill_both
start_saver
[ "$(monitor_geometry DUMMY0)" = 640x480+0+0 ] || fail "the next saver runs at $(monitor_geometry DUMMY0)"
xdotool key Shift_L
expect_saver_ends "a key"
[ "$(monitor_layout)" = "$desktop" ] || fail "after the next saver: $(monitor_layout | tr '\n' ' ')"
[ -z "$(ls -A "$XDG_RUNTIME_DIR/vantaline" 2>/dev/null)" ] || fail "records left: $(ls "$XDG_RUNTIME_DIR/vantaline")"
echo "the saver's start put the desktop back, and its end gave the desktop's modes back"
