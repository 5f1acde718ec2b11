#!/usr/bin/env bash
# The screen guardian outlives a kill by the saver's name, and when saver
# and guardian die together the next start of the program puts the
# desktop back. The saver and its guardian map XCB alone.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/monitors.sh"

setup() {
    use_temp_config
}

# The test's own processes of the program whose name (/proc/PID/comm)
# holds "vantaline", as pkill vantaline picks them; pkill itself would
# reach beyond the test.
named_vantaline() {
    local pid
    for pid in $(program_processes); do
        case $(cat "/proc/$pid/comm" 2>/dev/null) in *vantaline*) echo "$pid" ;; esac
    done
}

# A kill by the saver's name, as pkill vantaline and pkill -9 vantaline do,
# leaves its guardian standing: with two monitors, the desktop's modes are
# back within a second and nothing of the program is left.
expect_kill_by_name_leaves_the_guardian() {
    local signal=$1 desktop named
    start_monitors 2
    desktop=$(monitor_layout)
    start_saver
    [ "$(monitor_geometry DUMMY0)" = 640x480+0+0 ] || fail "the saver runs at $(monitor_geometry DUMMY0)"
    guardian_running || fail "no guardian runs beside the saver"
    named=$(named_vantaline)
    [ "$named" = "$SAVER_PID" ] || fail "the processes named for vantaline are $(echo "$named" | tr '\n' ' '), not the saver alone"
    kill -"$signal" "$named"
    wait_exit "$SAVER_PID" 5 || fail "the saver outlived SIG$signal"
    wait_for_layout "$desktop" 1 || fail "SIG$signal by name: a second later $(monitor_layout | tr '\n' ' ')"
    expect_nothing_left "SIG$signal by name"
}

case_pkill_vantaline_leaves_the_desktop_its_modes() { expect_kill_by_name_leaves_the_guardian TERM; }
case_pkill_9_vantaline_leaves_the_guardian_to_put_the_modes_back() { expect_kill_by_name_leaves_the_guardian KILL; }

# Kills the running saver and its guardian in one go, the guardian first so
# that it cannot put anything back, and checks that the modes stay wrong.
kill_both() {
    local guardian
    guardian=$(guardian_pid)
    [ -n "$guardian" ] || fail "no guardian runs beside the saver"
    kill -KILL "$guardian" "$SAVER_PID"
    wait_exit "$SAVER_PID" 5 || fail "the saver outlived SIGKILL"
    expect_nothing_left "the saver and its guardian killed"
    [ "$(monitor_geometry DUMMY0)" = 640x480+0+0 ] || fail "the kill left $(monitor_layout | tr '\n' ' ')"
}

# When the saver and its guardian die at the same instant, the desktop
# stays in the saver's mode only until the program starts again.
case_after_saver_and_guardian_die_the_dialogs_start_puts_the_desktop_back() {
    local desktop dialog
    start_monitors 2
    start_wm
    desktop=$(monitor_layout)
    start_saver
    kill_both
    "${PROGRAM[@]}" "$(vantaline_binary)" 2>"$E2E_TMP/dialog.err" &
    dialog=$!
    E2E_PIDS+=("$dialog")
    wait_for_window '^ Vantaline$' >/dev/null || fail "no dialog appeared: $(cat "$E2E_TMP/dialog.err")"
    [ "$(monitor_layout)" = "$desktop" ] || fail "with the dialog up: $(monitor_layout | tr '\n' ' ')"
    kill -TERM "$dialog"
    expect_ends "$dialog" "SIGTERM to the dialog" 5 "$E2E_TMP/dialog.err"
}

# The saver puts the desktop back before taking its mode, so that what it
# gives back at its end is the desktop's, and leaves no record behind.
case_after_saver_and_guardian_die_the_next_saver_gives_the_desktop_its_own_modes_back() {
    local desktop
    start_monitors 2
    start_wm
    desktop=$(monitor_layout)
    start_saver
    kill_both
    start_saver
    [ "$(monitor_geometry DUMMY0)" = 640x480+0+0 ] || fail "the next saver runs at $(monitor_geometry DUMMY0)"
    xdotool key Shift_L
    expect_saver_ends "a key"
    [ "$(monitor_layout)" = "$desktop" ] || fail "after the next saver: $(monitor_layout | tr '\n' ' ')"
    [ -z "$(ls -A "$XDG_RUNTIME_DIR/vantaline" 2>/dev/null)" ] || fail "records left: $(ls "$XDG_RUNTIME_DIR/vantaline")"
}

# The running saver and its guardian are X clients on XCB alone: neither
# maps SDL, Xlib or any sound library.
case_the_saver_and_its_guardian_map_no_sdl_xlib_or_sound_library() {
    local pid name mapped
    start_xorg_dummy 1024x768 800x600 640x480
    start_saver
    guardian_running || fail "no guardian runs beside the saver"
    for pid in "$SAVER_PID" "$(guardian_pid)"; do
        name=$(cat "/proc/$pid/comm")
        mapped=$(grep -oE '[^/ ]*(SDL2|libX11\.so|asound|pulse|sndfile|vorbis|FLAC|opus|jack|pipewire)[^/ ]*$' \
            "/proc/$pid/maps" | sort -u) || :
        [ -z "$mapped" ] || fail "$name maps $(tr '\n' ' ' <<<"$mapped")"
        grep -q 'libxcb\.so' "/proc/$pid/maps" || fail "$name maps no XCB at all"
        echo "$name: $(grep -oE '[^/ ]*\.so[^/ ]*$' "/proc/$pid/maps" | sort -u | tr '\n' ' ')"
    done
    xdotool key Shift_L
    expect_saver_ends "a key"
}

run_case "$@"
