#!/usr/bin/env bash
# The idle daemon on an X server: it starts the saver after the idle time,
# and again after a key ended it; nothing starts while a client holds the
# server's screen saver off or keeps resetting it; a saver that fails starts again after the next
# idle time; the end signals end the saver first and put the server's
# settings back; a second copy leaves the first alone.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/idle_helpers.sh"
require xset
require_probe saver_suspend x11_probe start_probe

setup() {
    start_xvfb 640x480x16
    use_temp_config
    # Settings of the user's own, which the daemon must give back.
    xset s 600 600
    xset s blank
    xset s expose
    USER_SETTINGS="600 600 yes yes"
    server_saver_settings_are "$USER_SETTINGS" || fail "xset did not take: $(server_saver_settings)"
}

case_the_saver_starts_after_the_idle_time_and_again_after_a_key_ends_it() {
    local began ended
    began=$(now_ns)
    start_daemon --timeout 2
    wait_for_daemon_saver 10
    expect_at_least 2 "$began" "the saver started"
    grep -q "MIT-SCREEN-SAVER" "$E2E_TMP/idle.err" || fail "the daemon did not say where the idle time comes from: $(daemon_errors)"

    xdotool key Shift_L
    wait_until 5 process_gone "$SAVER_PID" || fail "a key did not end the saver"
    ended=$(now_ns)
    local first=$SAVER_PID
    wait_for_daemon_saver 10
    [ "$SAVER_PID" != "$first" ] || fail "the same saver is still there"
    expect_at_least 2 "$ended" "the saver started again"
    expect_running "$DAEMON_PID" "the daemon ended: $(daemon_errors)"
}

case_no_saver_starts_while_a_client_holds_the_screen_saver_off() {
    local holder released
    saver_suspend >"$E2E_TMP/suspend.out" 2>&1 &
    holder=$!
    E2E_PIDS+=("$holder")
    wait_until 5 grep -qx suspended "$E2E_TMP/suspend.out" || fail "the suspension was not taken: $(cat "$E2E_TMP/suspend.out")"
    start_daemon --timeout 1
    wait_for_daemon_timeout 1
    # Nothing can show that a saver will never come: four idle times pass
    # without one.
    if wait_until 4 daemon_saver_running; then
        fail "the saver started while the screen saver was suspended"
    fi
    kill "$holder"
    released=$(now_ns)
    wait_for_daemon_saver 10
    expect_at_least 1 "$released" "the saver started after the suspension ended"
}

# A player that suspends the screen saver while the saver runs (the user
# came back and started a film, say), and a saver then ended without any
# input: no saver comes over the film.
case_no_saver_starts_after_a_saver_ended_without_input_while_a_client_holds_the_screen_saver_off() {
    local holder released
    start_daemon --timeout 1
    wait_for_daemon_saver 10
    saver_suspend >"$E2E_TMP/suspend.out" 2>&1 &
    holder=$!
    E2E_PIDS+=("$holder")
    wait_until 5 grep -qx suspended "$E2E_TMP/suspend.out" || fail "the suspension was not taken: $(cat "$E2E_TMP/suspend.out")"
    kill -TERM "$SAVER_PID"
    wait_until 5 process_gone "$SAVER_PID" || fail "SIGTERM did not end the saver"
    if wait_until 4 daemon_saver_running; then
        fail "a saver started while the screen saver was suspended"
    fi
    kill "$holder"
    released=$(now_ns)
    wait_for_daemon_saver 10
    expect_at_least 1 "$released" "the saver started after the suspension ended"
}

case_no_saver_starts_while_a_client_keeps_resetting_the_screen_saver() {
    local resetter last_reset
    start_daemon --timeout 1
    wait_for_daemon_timeout 1
    # As a video player does every few seconds (XResetScreenSaver, which
    # is what xset s reset sends), here more often than the idle time.
    (while :; do
        xset s reset
        now_ns >"$E2E_TMP/last-reset"
        sleep 0.3
    done) &
    resetter=$!
    E2E_PIDS+=("$resetter")
    if wait_until 3 daemon_saver_running; then
        fail "the saver started while a client kept resetting the screen saver"
    fi
    kill "$resetter"
    wait "$resetter" 2>/dev/null || :
    last_reset=$(cat "$E2E_TMP/last-reset")
    wait_for_daemon_saver 10
    expect_at_least 1 "$last_reset" "the saver started after the last reset"
}

case_a_saver_that_fails_starts_again_after_the_next_idle_time() {
    local first_failure
    # The saver cannot have the keyboard while another client holds it, and
    # ends with status 1.
    x11_probe hold-grab 600000 >"$E2E_TMP/grab.out" &
    E2E_PIDS+=($!)
    local holder=$!
    wait_until 5 grep -qx held "$E2E_TMP/grab.out" || fail "the probe could not grab the keyboard"
    start_daemon --timeout 1
    wait_for_lines_matching "ended with status 1" 1 10 || fail "no failure was reported: $(daemon_errors)"
    first_failure=$(now_ns)
    wait_for_lines_matching "ended with status 1" 2 10 || fail "the saver was not started again: $(daemon_errors)"
    expect_at_least 1 "$first_failure" "the failed saver was tried again"
    grep -q "starts again after the next idle time" "$E2E_TMP/idle.err" || fail "the report does not say what follows: $(daemon_errors)"

    # Once the keyboard is free the next one runs.
    kill "$holder"
    wait_for_daemon_saver 10
}
wait_for_lines_matching() {
    wait_until "$3" lines_matching "$1" "$2"
}
lines_matching() {
    [ "$(grep -c "$1" "$E2E_TMP/idle.err" 2>/dev/null)" -ge "$2" ]
}

case_each_end_signal_ends_the_saver_first_and_puts_the_settings_back() {
    local signal
    for signal in TERM INT HUP; do
        start_daemon --timeout 1
        wait_for_daemon_saver 10
        kill -s "$signal" "$DAEMON_PID"
        expect_ends "$DAEMON_PID" "SIG$signal" 10 "$E2E_TMP/idle.err"
        process_gone "$SAVER_PID" || fail "the saver outlived the daemon's SIG$signal"
        server_saver_settings_are "$USER_SETTINGS" ||
            fail "after SIG$signal the server has $(server_saver_settings), not the user's $USER_SETTINGS"
        [ -z "$(visible_window '^ Vantaline$')" ] || fail "the saver's window is still up after SIG$signal"
    done
}

case_sigterm_while_waiting_puts_the_settings_back() {
    start_daemon --timeout 300
    wait_for_daemon_timeout 300
    kill -TERM "$DAEMON_PID"
    expect_ends "$DAEMON_PID" "SIGTERM" 5 "$E2E_TMP/idle.err"
    server_saver_settings_are "$USER_SETTINGS" ||
        fail "the server has $(server_saver_settings), not the user's $USER_SETTINGS"
}

case_a_second_copy_says_so_and_ends_with_status_0() {
    local status=0
    # Without a session bus the lock in the runtime directory tells (with
    # one, the daemon's bus name: idle_dbus.sh).
    unset DBUS_SESSION_BUS_ADDRESS
    start_daemon --timeout 300
    wait_for_daemon_timeout 300
    "${PROGRAM[@]}" "$(idle_binary)" --timeout 5 2>"$E2E_TMP/second.err" || status=$?
    [ "$status" -eq 0 ] || fail "the second copy ended with status $status: $(cat "$E2E_TMP/second.err")"
    grep -q "another copy runs already (process $DAEMON_PID)" "$E2E_TMP/second.err" ||
        fail "the second copy said: $(cat "$E2E_TMP/second.err")"
    server_saver_settings_are "300 0 no no" || fail "the second copy changed the server's settings: $(server_saver_settings)"
    expect_running "$DAEMON_PID" "the first copy ended: $(daemon_errors)"
}

# A Wayland session whose compositor takes the connection and never answers
# is still a Wayland session: the daemon says so and fails, within a few
# seconds, and never watches the X server (XWayland's, in such a session),
# whose settings stay the user's. An end signal during that wait ends it
# at once, with status 0.
case_a_silent_compositor_fails_the_start_and_leaves_x11_alone() {
    local silent=$XDG_RUNTIME_DIR/wayland-silent ending
    # Appended to, so that each round can empty it.
    start_probe listen "$silent" >>"$E2E_TMP/silent.log" &
    E2E_PIDS+=($!)
    wait_until 5 grep -q listening "$E2E_TMP/silent.log" || fail "the silent socket is not up"
    for ending in "waits out" SIGTERM; do
        : >"$E2E_TMP/idle.err"
        : >"$E2E_TMP/silent.log"
        WAYLAND_DISPLAY=$silent start_daemon --timeout 2
        if [ "$ending" = SIGTERM ]; then
            wait_until 5 grep -q connected "$E2E_TMP/silent.log" || fail "the daemon never tried the compositor"
            kill -TERM "$DAEMON_PID"
            expect_ends "$DAEMON_PID" "SIGTERM while it asked a silent compositor" 1 "$E2E_TMP/idle.err"
        else
            expect_ends "$DAEMON_PID" "a silent compositor" 5 "$E2E_TMP/idle.err" 1
            grep -q "the Wayland compositor does not answer" "$E2E_TMP/idle.err" ||
                fail "the daemon did not say why: $(daemon_errors)"
        fi
        server_saver_settings_are "$USER_SETTINGS" ||
            fail "the daemon watched the X server ($ending): it has $(server_saver_settings)"
    done
}

run_case "$@"
