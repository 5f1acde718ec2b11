#!/usr/bin/env bash
# The idle daemon under KDE's compositor (kwin_wayland on a virtual
# output, on a session bus of the test's own): it takes KWin's
# ext_idle_notifier_v1 and starts the saver, full screen, after the idle
# time; a window with an idle inhibitor holds the saver off until a whole
# idle time after it goes; and where KWin answers org.freedesktop.ScreenSaver
# itself, the daemon says so and runs on. KWin takes no input from outside,
# so each saver here is ended by SIGTERM. One behaviour a run:
# idle_kwin.sh CASE.
source "$(dirname "$0")/lib.sh"
# The session bus checks its clients' accounts by name.
# shellcheck disable=SC2034 # for wayland.sh
WL_ACCOUNT=1
source "$(dirname "$0")/wayland.sh"
source "$(dirname "$0")/kwin.sh"
source "$(dirname "$0")/idle_helpers.sh"

install -m 0755 "$(idle_binary)" "$WL_BIN/vantaline-idle"

start_kwin_daemon() {
    WL_EXTRA_ENV="DBUS_SESSION_BUS_ADDRESS=$WL_BUS" spawn_as_user "$E2E_TMP/idle.err" vantaline-idle "$@"
    # shellcheck disable=SC2034 # for idle_helpers.sh
    DAEMON_PID=$SPAWNED
}

# Waits for the daemon's saver, then for its window to fill the output; sets
# SAVER_PID, and SAVER_AT to when the saver was first seen.
wait_for_kwin_daemon_saver() {
    wait_until "$1" daemon_saver_running || fail "the daemon started no saver within $1 s: $(daemon_errors)"
    SAVER_AT=$(now_ns)
    SAVER_PID=$(daemon_saver_pid)
    wait_until 10 kwin_fills_output "$SAVER_PID" ||
        fail "the saver's window does not fill KWin's output: $(kwin_windows | tr '\n' ' ') $(daemon_errors)"
}

# Fails unless the saver came at least the given share (in per cent) of
# the idle time after the moment given (in ns), and says how long after.
# KWin counts its idle time on coarse timers, which may fire up to 5 %
# early; the daemon's own timer never does.
expect_saver_after() {
    local seconds=$1 since=$2 share=$3 what=$4 elapsed
    elapsed=$(((SAVER_AT - since) / 1000000))
    [ "$elapsed" -ge $((seconds * 10 * share)) ] ||
        fail "$what after $elapsed ms, before $share % of the idle time of $seconds s: $(daemon_errors)"
    echo "$what after $elapsed ms"
}

# Ends the saver as the test must on KWin, by SIGTERM; sets ENDED_AT to
# the moment of the signal, which the saver's end cannot come before.
end_saver() {
    ENDED_AT=$(now_ns)
    kill -TERM "$SAVER_PID"
    wait_until 5 process_gone "$SAVER_PID" || fail "the saver outlived SIGTERM"
}

case_on_kwin_the_saver_starts_after_the_idle_time_through_ext_idle_notifier() {
    local began first
    start_kwin
    began=$(now_ns)
    start_kwin_daemon --timeout 2
    wait_for_kwin_daemon_saver 10
    expect_saver_after 2 "$began" 95 "the saver started"
    grep -q "the idle time comes from the Wayland compositor's ext_idle_notifier_v1" "$E2E_TMP/idle.err" ||
        fail "the daemon did not say it takes ext_idle_notifier_v1: $(daemon_errors)"

    # Ended without input, the saver comes back a whole idle time later.
    first=$SAVER_PID
    end_saver
    wait_for_kwin_daemon_saver 10
    [ "$SAVER_PID" != "$first" ] || fail "the same saver is still there"
    expect_saver_after 2 "$ENDED_AT" 100 "the saver started again"
    expect_running "$DAEMON_PID" "the daemon ended: $(daemon_errors)"
}

case_on_kwin_an_idle_inhibitor_holds_the_saver_off_until_an_idle_time_after_it_goes() {
    local holder released
    require_probe wl_idle_inhibit
    install -m 0755 "$(command -v wl_idle_inhibit)" "$WL_BIN/wl_idle_inhibit"
    start_kwin
    spawn_as_user "$E2E_TMP/inhibitor.out" wl_idle_inhibit
    holder=$SPAWNED
    wait_until 10 grep -qx inhibiting "$E2E_TMP/inhibitor.out" || fail "the inhibitor did not show: $(cat "$E2E_TMP/inhibitor.out")"
    start_kwin_daemon --timeout 1
    wait_until 10 grep -q "ext_idle_notifier_v1" "$E2E_TMP/idle.err" || fail "the daemon did not start: $(daemon_errors)"
    # Nothing can show that a saver will never come: three idle times pass
    # without one.
    if wait_until 3 daemon_saver_running; then
        fail "the saver started while a window had an idle inhibitor"
    fi
    released=$(now_ns)
    kill "$holder"
    wait_for_kwin_daemon_saver 10
    expect_saver_after 1 "$released" 95 "the saver started after the inhibitor went"
}

# A window with an idle inhibitor that comes while the saver runs (no input
# came: the desktop is idle all along), and the saver then ended without
# input: no new saver comes over that window.
case_on_kwin_an_idle_inhibitor_that_came_while_the_saver_ran_holds_the_next_one_off() {
    local holder released
    require_probe wl_idle_inhibit
    install -m 0755 "$(command -v wl_idle_inhibit)" "$WL_BIN/wl_idle_inhibit"
    start_kwin
    start_kwin_daemon --timeout 1
    wait_for_kwin_daemon_saver 10
    spawn_as_user "$E2E_TMP/inhibitor.out" wl_idle_inhibit
    holder=$SPAWNED
    wait_until 10 grep -qx inhibiting "$E2E_TMP/inhibitor.out" || fail "the inhibitor did not show: $(cat "$E2E_TMP/inhibitor.out")"
    end_saver
    if wait_until 3 daemon_saver_running; then
        fail "a saver started over a window with an idle inhibitor"
    fi
    released=$(now_ns)
    kill "$holder"
    wait_for_kwin_daemon_saver 10
    expect_saver_after 1 "$released" 95 "the saver started after the inhibitor went"
}

case_on_kwin_which_answers_org_freedesktop_screensaver_the_daemon_says_so_and_runs_on() {
    local began
    KWIN_LOCKSCREEN=1 start_kwin
    wait_until 10 kwin_has_screensaver || fail "KWin does not answer org.freedesktop.ScreenSaver: $(tail -n 20 "$E2E_TMP/kwin.log")"
    began=$(now_ns)
    start_kwin_daemon --timeout 2
    wait_for_kwin_daemon_saver 10
    expect_saver_after 2 "$began" 95 "the saver started"
    grep -qx "vantaline-idle: another program answers org.freedesktop.ScreenSaver; the inhibits sent there do not reach this daemon" \
        "$E2E_TMP/idle.err" || fail "the daemon did not say who answers org.freedesktop.ScreenSaver: $(daemon_errors)"
    [ "$(kwin_screensaver_owner)" = "$KWIN_PID" ] || fail "KWin no longer answers org.freedesktop.ScreenSaver"
    expect_running "$DAEMON_PID" "the daemon ended: $(daemon_errors)"
}

kwin_has_screensaver() {
    [ "$(kwin_screensaver_owner)" = "$KWIN_PID" ]
}
# The process that owns org.freedesktop.ScreenSaver on the user's bus.
kwin_screensaver_owner() {
    on_bus busctl --user status org.freedesktop.ScreenSaver 2>/dev/null | sed -n 's/^PID=//p'
}

run_case "$@"
