#!/usr/bin/env bash
# The idle daemon under KDE's KWin (kwin_wayland, virtual output) and under
# GNOME's mutter (headless): how late it starts the saver after the idle
# time, median of 5. On GNOME each run counts from an input (mutter's
# ResetIdletime) to the saver's start, less the idle time. KWin takes no
# input from outside; there each run is a daemon of its own, whose idle
# notification KWin counts from its making, and counts from the daemon's
# start to the saver's, less the idle time. KWin counts on a coarse timer,
# which may fire up to 5 % early or late, so a figure there may be below
# zero. The saver a run starts is ended by SIGTERM.
#   bench/idle_desktops.sh [kwin|gnome]    (both unless one is named)
if [ $# -eq 0 ]; then
    for desktop in kwin gnome; do
        bash "$0" "$desktop" || exit 1
    done
    exit 0
fi
desktop=$1
source "$(dirname "$0")/saver_lib.sh"
# The session buses check their clients' accounts by name.
# shellcheck disable=SC2034 # for wayland.sh
WL_ACCOUNT=1
source "$(dirname "$0")/../tests/e2e/wayland.sh"
source "$(dirname "$0")/../tests/e2e/idle_helpers.sh"
export VANTALINE_IDLE=${VANTALINE_IDLE:-$build/vantaline-idle}
install -m 0755 "$VANTALINE_IDLE" "$WL_BIN/vantaline-idle"
IDLE=${IDLE:-2}

# The saver the daemon starts: a stand-in that notes when it starts.
stand_in_timed_saver

# Waits for saver number n, adds to late how late it started after the
# idle time counted from the moment given (ns), in ms, and ends it.
lateness() {
    local run=$1 from=$2 started pid
    wait_until 10 started_at_least "$run" || fail "no saver started (run $run): $(daemon_errors)"
    started=$(sed -n "${run}p" "$E2E_TMP/starts")
    wait_until 10 saver_up || fail "the saver did not run (run $run)"
    pid=$(saver_pid)
    kill -TERM "$pid"
    wait_until 10 process_gone "$pid" || fail "the saver outlived SIGTERM (run $run)"
    late+=($(((started - from) / 1000000 - IDLE * 1000)))
}

start_bench_daemon() {
    WL_EXTRA_ENV="DBUS_SESSION_BUS_ADDRESS=$WL_BUS" spawn_as_user "$E2E_TMP/idle.err" vantaline-idle --timeout "$IDLE"
    DAEMON_PID=$SPAWNED
}

report() {
    echo "$1: the saver starts $(printf '%s\n' "${late[@]}" | median) ms after the idle time (median of 5; runs: ${late[*]} ms)"
}

case $desktop in
kwin)
    source "$(dirname "$0")/../tests/e2e/kwin.sh"
    start_kwin
    late=()
    for run in 1 2 3 4 5; do
        # A new notification counts from its making: each run is a daemon
        # of its own.
        began=$(now_ns)
        start_bench_daemon
        lateness "$run" "$began"
        kill "$DAEMON_PID"
        wait_until 10 process_gone "$DAEMON_PID" || fail "the daemon outlived SIGTERM (run $run)"
    done
    report "KWin 5.27 (ext_idle_notifier_v1), from the daemon's start"
    ;;
gnome)
    source "$(dirname "$0")/../tests/e2e/gnome.sh"
    start_gnome
    late=()
    for run in 1 2 3 4 5; do
        # Each run counts from an input: the first from one just before
        # the daemon's start, the others from one just after the last
        # saver's end.
        input=$(now_ns)
        reset_idletime
        [ "$run" -gt 1 ] || start_bench_daemon
        lateness "$run" "$input"
    done
    report "GNOME 43 (mutter's idle monitor), from an input"
    ;;
*)
    fail "no desktop $desktop: kwin or gnome"
    ;;
esac
