#!/usr/bin/env bash
# The idle daemon on Xvfb, with a session bus of its own, measured from
# outside: the context switches over 10 s of waiting
# with no input, its peak RSS after a whole cycle (the saver started and
# ended by a key) beside xss-lock's in the same session, and how late the
# saver starts after the idle time (median of 5, from the last input to
# the saver's exec, less the idle time).
source "$(dirname "$0")/saver_lib.sh"
source "$(dirname "$0")/../tests/e2e/idle_helpers.sh"
require xset
export VANTALINE_IDLE=${VANTALINE_IDLE:-$build/vantaline-idle}

# The saver the daemon runs is the one beside it: a copy of the daemon
# (with its X11 module) beside a stand-in that notes the time of its start,
# then runs the saver.
mkdir "$E2E_TMP/bin"
cp "$VANTALINE_IDLE" "$E2E_TMP/bin/vantaline-idle"
cp "$(dirname "$VANTALINE_IDLE")/vantaline-idle-x11.so" "$E2E_TMP/bin/"
stand_in_timed_saver "$E2E_TMP/bin" "$VANTALINE"
VANTALINE_IDLE=$E2E_TMP/bin/vantaline-idle

switches() {
    awk '/ctxt_switches/ { n += $2 } END { print n }' "/proc/$1/status"
}
peak_rss() {
    awk '/VmHWM/ { print $2 }' "/proc/$1/status"
}
# xss-lock is up once it has said it has no login manager, or is past it.
xss_lock_selected() {
    [ -s "$E2E_TMP/xss-lock.err" ] && ! process_gone "$locker"
}
# Ends the saver that the given start ran with a key, and waits until it
# has gone.
end_start_with_key() {
    local pid
    wait_until 10 pgrep -f "^$VANTALINE /S" >/dev/null || fail "no saver runs"
    pid=$(pgrep -f "^$VANTALINE /S" | head -n 1)
    SAVER_PID=$pid find_saver_window
    SAVER_PID=$pid wait_for_frames 2
    xdotool key Shift_L
    wait_until 5 process_gone "$pid" || fail "a key did not end the saver"
}

start_xvfb 640x480x16
start_session_bus

# Waiting: 10 s with no input and no event.
start_daemon --timeout 300
wait_for_daemon_on_bus
before=$(switches "$DAEMON_PID")
sleep 10
after=$(switches "$DAEMON_PID")
echo "vantaline-idle: $((after - before)) context switches over 10 s of waiting"
kill -TERM "$DAEMON_PID"
wait_exit "$DAEMON_PID" 5 || fail "the daemon did not end"

# Lateness: five cycles at an idle time of 2 s, each from a key.
start_daemon --timeout 2
wait_for_daemon_on_bus
late=()
for run in 1 2 3 4 5; do
    # Taken before the key is sent: an upper bound of the lateness.
    input=$(now_ns)
    xdotool key Shift_L
    wait_until 10 started_at_least "$run" || fail "no saver started (run $run): $(daemon_errors)"
    started=$(sed -n "${run}p" "$E2E_TMP/starts")
    late+=($(((started - input) / 1000000 - 2000)))
    end_start_with_key
done
echo "vantaline-idle: the saver starts at most $(printf '%s\n' "${late[@]}" | median) ms after the idle time (median of 5: ${late[*]})"
echo "vantaline-idle: peak RSS $(peak_rss "$DAEMON_PID") kB after 5 cycles"
kill -TERM "$DAEMON_PID"
wait_exit "$DAEMON_PID" 5 || fail "the daemon did not end"

if command -v xss-lock >/dev/null; then
    # Without logind (a test machine's case) xss-lock aborts as it starts
    # its locker: it is measured while it waits, beside the daemon's own
    # figure above, which is after whole cycles.
    xset s 300 0
    xss-lock -- "$E2E_TMP/bin/vantaline" /S 2>"$E2E_TMP/xss-lock.err" &
    locker=$!
    E2E_PIDS+=("$locker")
    wait_until 5 xss_lock_selected || fail "xss-lock did not start: $(cat "$E2E_TMP/xss-lock.err")"
    echo "xss-lock: peak RSS $(peak_rss "$locker") kB while it waits"
else
    echo "xss-lock is not installed (apt-get install xss-lock): no comparison"
fi
