#!/usr/bin/env bash
# The idle daemon under GNOME's compositor (mutter, headless, on a session
# bus of the test's own): it takes GNOME's idle monitor, starts the saver
# after the idle time, and after input waits a whole idle time again.
# Input is mutter's own debugging reset of the idle time
# (MUTTER_DEBUG_RESET_IDLETIME=1, ResetIdletime), which its idle monitor
# takes as the user's. One behaviour a run: idle_gnome.sh CASE.
source "$(dirname "$0")/lib.sh"
# The session bus checks its clients' accounts by name.
# shellcheck disable=SC2034 # for wayland.sh
WL_ACCOUNT=1
source "$(dirname "$0")/wayland.sh"
source "$(dirname "$0")/gnome.sh"
source "$(dirname "$0")/idle_helpers.sh"

install -m 0755 "$(idle_binary)" "$WL_BIN/vantaline-idle"

wait_for_gnome_daemon_saver() {
    wait_until "$1" daemon_saver_running || fail "the daemon started no saver within $1 s: $(daemon_errors)"
    SAVER_PID=$(daemon_saver_pid)
}

case_on_gnome_the_saver_starts_after_the_idle_time_and_input_restarts_the_count() {
    local began reset first
    start_gnome
    reset_idletime
    began=$(now_ns)
    WL_EXTRA_ENV="DBUS_SESSION_BUS_ADDRESS=$WL_BUS" spawn_as_user "$E2E_TMP/idle.err" vantaline-idle --timeout 2
    # shellcheck disable=SC2034 # for idle_helpers.sh
    DAEMON_PID=$SPAWNED
    wait_for_gnome_daemon_saver 10
    expect_at_least 2 "$began" "the saver started"
    grep -q "GNOME's idle monitor" "$E2E_TMP/idle.err" || fail "the daemon did not say it watches GNOME's idle monitor: $(daemon_errors)"

    # The saver ends without input; then input comes a second later. Only
    # the input starts the count again: the next saver comes a whole idle
    # time after it, not after the saver's end.
    first=$SAVER_PID
    kill -TERM "$first"
    wait_until 5 process_gone "$first" || fail "the saver outlived SIGTERM"
    sleep 1
    reset_idletime
    reset=$(now_ns)
    wait_for_gnome_daemon_saver 10
    expect_at_least 2 "$reset" "the saver started after the input"
}

run_case "$@"
