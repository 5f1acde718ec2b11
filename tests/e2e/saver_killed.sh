#!/usr/bin/env bash
# However the saver dies (SIGKILL, a crash, an abort), the desktop's display
# mode comes back and nothing of the program is left: the screen guardian
# puts back what the saver had changed, unless someone changed it after the
# saver. A guardian that is killed or missing costs the saver nothing, and
# when the X server goes away everything ends.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/guardian_helpers.sh"
use_temp_config
# The crash signals would leave a core file in the working directory.
ulimit -c 0

start_xorg_dummy 1024x768 800x600 640x480
xorg_pid=${E2E_PIDS[-1]}
start_wm

# Kills the saver with the signal at the moment given (seconds after the
# start, or "mode": as soon as the saver's mode is in effect) and expects
# the desktop's mode back: $running is how the saver's mode shows, $desktop
# how the desktop's does.
running=640x480
desktop=1024x768
kill_at() {
    local signal=$1 when=$2 label="SIG$1 at $2"
    start_bare_saver
    if [ "$when" = mode ]; then
        wait_for_mode "$running" 5 || fail "$label: the saver never switched to its mode"
    else
        sleep "$when"
    fi
    kill -"$signal" "$SAVER_PID"
    wait_exit "$SAVER_PID" 3 || fail "$label: the saver outlived the signal"
    [ "$EXIT_STATUS" -gt 128 ] || fail "$label: the saver ended with status $EXIT_STATUS before the signal: $(saver_errors | tail -n 5)"
    wait_for_mode "$desktop" 1 || fail "$label: the screen stayed at $(current_mode): $(monitor_layout); $(saver_errors | tail -n 5)"
    expect_nothing_left "$label"
}

for signal in KILL SEGV ABRT; do
    # Before the mode change, the moment it is made, and well after it.
    for when in 0.05 mode 3; do
        kill_at "$signal" "$when"
    done
    echo "SIG$signal before, at and after the mode change: the desktop's mode came back"
done

for i in $(seq 20); do
    kill_at KILL mode
done
echo "20 kill -9 cycles: the desktop's mode came back each time"

# A user who changes the mode while the saver runs keeps it.
start_saver
[ "$(current_mode)" = 640x480 ] || fail "the saver runs in $(current_mode)"
xrandr -s 800x600
kill -KILL "$SAVER_PID"
wait_exit "$SAVER_PID" 3 || fail "the saver outlived SIGKILL"
sleep 0.5
[ "$(current_mode)" = 800x600 ] || fail "the user's 800x600 became $(current_mode)"
expect_nothing_left "after the user's change"
xrandr -s 1024x768
echo "a mode the user set while the saver ran stays after the kill"

# The ends the saver sees itself: the guardian goes with it and touches
# nothing.
for ending in key TERM; do
    start_saver
    [ -n "$(program_processes screen-guardian)" ] || fail "no guardian runs beside the saver"
    if [ "$ending" = key ]; then xdotool key Shift_L; else kill -TERM "$SAVER_PID"; fi
    expect_saver_ends "ended by $ending"
    [ "$(current_mode)" = 1024x768 ] || fail "ended by $ending: the screen stayed at $(current_mode)"
    expect_nothing_left "the saver ended by $ending"
done
echo "a key and SIGTERM: the saver ended with status 0 and its guardian with it"

# A killed guardian: the saver runs on and gives the mode back itself.
start_saver
guardian=$(program_processes screen-guardian)
[ -n "$guardian" ] || fail "no guardian runs beside the saver"
kill -KILL "$guardian"
sleep 0.3
expect_saver_running "after the guardian was killed"
xdotool key Shift_L
expect_saver_ends "a key after the guardian was killed"
[ "$(current_mode)" = 1024x768 ] || fail "the saver without its guardian left $(current_mode)"
expect_nothing_left "a saver whose guardian was killed"

# No guardian next to the executable: the saver runs unguarded.
alone="$E2E_TMP/alone"
mkdir -p "$alone"
cp "$(vantaline_binary)" "$alone/vantaline"
VANTALINE="$alone/vantaline" start_saver
[ "$(current_mode)" = 640x480 ] || fail "the unguarded saver runs in $(current_mode)"
[ -z "$(program_processes screen-guardian)" ] || fail "a guardian runs though none was installed"
kill -TERM "$SAVER_PID"
expect_saver_ends "SIGTERM to the unguarded saver"
[ "$(current_mode)" = 1024x768 ] || fail "the unguarded saver left $(current_mode)"
echo "a killed or missing guardian: the saver ran and gave the mode back itself"

# Several monitors: the saver's own is put back in mode and place, the
# other keeps its own.
xrandr --addmode DUMMY1 800x600
xrandr --output DUMMY1 --mode 800x600 --right-of DUMMY0
desktop=$(monitor_layout)
running="DUMMY0 640x480+0+0 DUMMY1 800x600+1024+0 "
kill_at KILL mode
kill_at KILL 3
echo "two monitors: $desktop again after the kill"

# The X server goes away: the saver and its guardian end with it.
start_saver
kill -KILL "$xorg_pid"
wait_exit "$SAVER_PID" 1 || fail "the saver outlived its X server"
expect_nothing_left "after the X server went away"
echo "the X server went away: nothing of the program was left"
