#!/usr/bin/env bash
# However the saver dies (SIGKILL, a crash, an abort), the desktop's display
# mode comes back and nothing of the program is left: the screen guardian
# puts back what the saver had changed, unless someone changed it after the
# saver. A guardian that is killed or missing costs the saver nothing, and
# when the X server goes away everything ends.
source "$(dirname "$0")/lib.sh"

setup() {
    use_temp_config
    # The crash signals would leave a core file in the working directory.
    ulimit -c 0
    let_crash_signals_kill
    start_xorg_dummy 1024x768 800x600 640x480
    start_wm
    DESKTOP=$(monitor_layout)
    RUNNING=$(sed 's/^\(DUMMY0\) [0-9x+]*/\1 640x480+0+0/' <<<"$DESKTOP")
}

# Kills the saver with the signal at a moment (as soon as its guardian runs,
# before any mode change; as soon as its mode is in effect; or once it has
# drawn frames) and expects the desktop's layout back within a second.
kill_at() {
    local signal=$1 when=$2 label="SIG$1 at $2"
    start_bare_saver
    case $when in
    start) wait_until 5 guardian_running || fail "$label: no guardian started: $(saver_errors)" ;;
    mode) wait_for_layout "$RUNNING" 5 || fail "$label: the saver never switched to its mode: $(monitor_layout)" ;;
    frames)
        find_saver_window
        wait_for_frames 3
        ;;
    esac
    kill -"$signal" "$SAVER_PID"
    wait_exit "$SAVER_PID" 3 || fail "$label: the saver outlived the signal"
    [ "$EXIT_STATUS" -gt 128 ] || fail "$label: the saver ended with status $EXIT_STATUS before the signal: $(saver_errors | tail -n 5)"
    wait_for_layout "$DESKTOP" 1 || fail "$label: the screen stayed at $(monitor_layout); $(saver_errors | tail -n 5)"
    expect_nothing_left "$label"
}

# Before the mode change, the moment it is made, and while it runs.
kill_at_every_moment() {
    local when
    for when in start mode frames; do
        kill_at "$1" "$when"
    done
}

case_sigkill_gives_the_desktop_its_mode_back() {
    kill_at_every_moment KILL
}

case_a_crash_gives_the_desktop_its_mode_back() {
    kill_at_every_moment SEGV
}

case_an_abort_gives_the_desktop_its_mode_back() {
    kill_at_every_moment ABRT
}

case_twenty_kill_9_in_a_row_give_the_desktop_its_mode_back_each_time() {
    local _
    for _ in $(seq 20); do
        kill_at KILL mode
    done
}

case_a_mode_the_user_sets_while_it_runs_stays_after_a_kill() {
    start_saver
    [ "$(monitor_mode)" = 640x480 ] || fail "the saver runs in $(monitor_mode)"
    xrandr -s 800x600
    kill -KILL "$SAVER_PID"
    wait_exit "$SAVER_PID" 3 || fail "the saver outlived SIGKILL"
    # The guardian ends once it has done what it would do.
    expect_nothing_left "after the user's change"
    [ "$(monitor_mode)" = 800x600 ] || fail "the user's 800x600 became $(monitor_mode)"
}

# The ends the saver sees itself: the guardian goes with it and touches
# nothing.
case_a_key_ends_the_guardian_with_the_saver() {
    start_saver
    guardian_running || fail "no guardian runs beside the saver"
    xdotool key Shift_L
    expect_saver_ends "a key"
    [ "$(monitor_layout)" = "$DESKTOP" ] || fail "the screen stayed at $(monitor_layout)"
    expect_nothing_left "the saver ended by a key"
}

case_sigterm_ends_the_guardian_with_the_saver() {
    start_saver
    guardian_running || fail "no guardian runs beside the saver"
    kill -TERM "$SAVER_PID"
    expect_saver_ends "SIGTERM"
    [ "$(monitor_layout)" = "$DESKTOP" ] || fail "the screen stayed at $(monitor_layout)"
    expect_nothing_left "the saver ended by SIGTERM"
}

case_a_killed_guardian_costs_the_saver_nothing() {
    local guardian
    start_saver
    guardian=$(guardian_pid)
    [ -n "$guardian" ] || fail "no guardian runs beside the saver"
    kill -KILL "$guardian"
    wait_until 5 process_gone "$guardian" || fail "the guardian outlived SIGKILL"
    wait_for_frames 3
    expect_saver_running "after the guardian was killed"
    xdotool key Shift_L
    expect_saver_ends "a key after the guardian was killed"
    [ "$(monitor_layout)" = "$DESKTOP" ] || fail "the saver without its guardian left $(monitor_layout)"
    expect_nothing_left "a saver whose guardian was killed"
}

# No guardian next to the executable: the saver runs unguarded.
case_without_its_guardian_the_saver_runs_and_gives_the_mode_back_itself() {
    local alone="$E2E_TMP/alone"
    mkdir -p "$alone"
    cp "$(vantaline_binary)" "$alone/vantaline"
    VANTALINE="$alone/vantaline" start_saver
    [ "$(monitor_mode)" = 640x480 ] || fail "the unguarded saver runs in $(monitor_mode)"
    ! guardian_running || fail "a guardian runs though none was installed"
    kill -TERM "$SAVER_PID"
    expect_saver_ends "SIGTERM to the unguarded saver"
    [ "$(monitor_layout)" = "$DESKTOP" ] || fail "the unguarded saver left $(monitor_layout)"
}

# Several monitors: the saver's own is put back in mode and place, the
# other keeps its own.
case_with_two_monitors_a_kill_gives_each_its_mode_and_place_back() {
    plug_monitor DUMMY1 800x600 --right-of DUMMY0
    DESKTOP=$(monitor_layout)
    RUNNING=$(printf 'DUMMY0 640x480+0+0\nDUMMY1 800x600+1024+0')
    kill_at KILL mode
    kill_at KILL frames
}

case_when_the_x_server_goes_away_nothing_of_the_program_is_left() {
    start_saver
    kill -KILL "$XORG_PID"
    wait_exit "$SAVER_PID" 3 || fail "the saver outlived its X server"
    expect_nothing_left "after the X server went away"
}

run_case "$@"
