#!/usr/bin/env bash
# The idle daemon in a Wayland session: on a headless sway, which offers
# only org_kde_kwin_idle, it starts the saver after the idle time and
# again after a key ended it, and none while a window has an idle
# inhibitor; on weston, which offers no idle protocol, it
# names what is missing and fails. One behaviour a run: idle_wayland.sh CASE.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/wayland.sh"
source "$(dirname "$0")/idle_helpers.sh"

# The daemon beside the copy of the saver that the session runs, where it
# looks for the saver.
install -m 0755 "$(idle_binary)" "$WL_BIN/vantaline-idle"

start_wl_daemon() {
    spawn_as_user "$E2E_TMP/idle.err" vantaline-idle "$@"
    DAEMON_PID=$SPAWNED
}

# Waits for the daemon's saver to show the ring on the output; sets SAVER_PID
# to it.
wait_for_wl_daemon_saver() {
    wait_until "$1" daemon_saver_running || fail "the daemon started no saver within $1 s: $(daemon_errors)"
    SAVER_PID=$(daemon_saver_pid)
    wait_for_ring HEADLESS-1
}

case_on_sway_the_saver_starts_after_the_idle_time_and_again_after_a_key() {
    local began ended first
    start_sway
    store_speed 6
    began=$(now_ns)
    start_wl_daemon --timeout 2
    wait_for_wl_daemon_saver 10
    expect_at_least 2 "$began" "the saver started"
    grep -q "org_kde_kwin_idle" "$E2E_TMP/idle.err" || fail "the daemon did not say where the idle time comes from: $(daemon_errors)"
    frames_go_on HEADLESS-1 || fail "the saver does not turn"

    first=$SAVER_PID
    wait_until 10 process_focused "$first" || fail "the saver does not have the keyboard focus"
    keys Shift_L
    wait_until 10 process_gone "$first" || fail "a key did not end the saver"
    ended=$(now_ns)
    wait_for_wl_daemon_saver 10
    [ "$SAVER_PID" != "$first" ] || fail "the same saver is still there"
    expect_at_least 2 "$ended" "the saver started again"
    expect_running "$DAEMON_PID" "the daemon ended: $(daemon_errors)"
}

case_on_sway_no_saver_starts_while_a_window_has_an_idle_inhibitor() {
    local holder released
    require_probe wl_idle_inhibit
    install -m 0755 "$(command -v wl_idle_inhibit)" "$WL_BIN/wl_idle_inhibit"
    start_sway
    spawn_as_user "$E2E_TMP/inhibitor.out" wl_idle_inhibit
    holder=$SPAWNED
    wait_until 10 grep -qx inhibiting "$E2E_TMP/inhibitor.out" || fail "the inhibitor did not show: $(cat "$E2E_TMP/inhibitor.out")"
    start_wl_daemon --timeout 1
    wait_until 10 grep -q "org_kde_kwin_idle" "$E2E_TMP/idle.err" || fail "the daemon did not start: $(daemon_errors)"
    # Nothing can show that a saver will never come: three idle times pass
    # without one.
    if wait_until 3 daemon_saver_running; then
        fail "the saver started while a window had an idle inhibitor"
    fi
    kill "$holder"
    released=$(now_ns)
    wait_for_wl_daemon_saver 10
    expect_at_least 1 "$released" "the saver started after the inhibitor went"
}

case_on_weston_it_names_what_is_missing_and_fails() {
    require weston
    spawn_as_user "$E2E_TMP/weston.log" weston --backend=headless-backend.so --use-pixman --width=1280 --height=960 \
        --socket=weston-test
    wait_until 10 test -S "$XDG_RUNTIME_DIR/weston-test" || fail "weston did not start: $(tail -n 20 "$E2E_TMP/weston.log")"
    export WAYLAND_DISPLAY=weston-test
    start_wl_daemon --timeout 1
    wait_exit "$DAEMON_PID" 10 || fail "the daemon still runs under weston: $(daemon_errors)"
    [ "$EXIT_STATUS" -eq 1 ] || fail "it ended with status $EXIT_STATUS: $(daemon_errors)"
    grep -qx "vantaline-idle: the Wayland compositor offers no idle protocol: neither ext_idle_notifier_v1 nor org_kde_kwin_idle" \
        "$E2E_TMP/idle.err" || fail "it said: $(daemon_errors)"
}

run_case "$@"
