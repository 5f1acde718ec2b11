#!/usr/bin/env bash
# The idle daemon under a headless sway, beside swayidle in the same
# session: how late each starts the saver after the idle time (median of
# 5, from the key that last ended it to the saver's start, less the idle
# time), and each one's peak RSS after those five cycles.
source "$(dirname "$0")/saver_lib.sh"
# Keys go through wayvnc, by the tests' own client of it.
export VNC_KEYS=${VNC_KEYS:-$build/tests/probes/vnc_keys}
source "$(dirname "$0")/../tests/e2e/wayland.sh"
source "$(dirname "$0")/../tests/e2e/idle_helpers.sh"
export VANTALINE_IDLE=${VANTALINE_IDLE:-$build/vantaline-idle}
install -m 0755 "$VANTALINE_IDLE" "$WL_BIN/vantaline-idle"

# The saver the daemon starts: a stand-in that notes when it starts.
stand_in_timed_saver

# Five cycles of the launcher given: each from a key, to the saver's
# start, which the next key ends. Prints the median lateness in ms.
cycles() {
    local late=() run started input pid
    rm -f "$E2E_TMP/starts"
    for run in 1 2 3 4 5; do
        input=$(now_ns)
        keys Shift_L
        wait_until 10 started_at_least "$run" || fail "no saver started (run $run)"
        started=$(sed -n "${run}p" "$E2E_TMP/starts")
        late+=($(((started - input) / 1000000 - 2000)))
        wait_until 10 saver_up || fail "the saver did not run (run $run)"
        pid=$(saver_pid)
        SAVER_PID=$pid wait_for_ring HEADLESS-1
        wait_until 10 process_focused "$pid" || fail "the saver does not have the focus"
        keys Shift_L
        wait_until 10 process_gone "$pid" || fail "a key did not end the saver (run $run): $(ps -o pid,stat,args -p "$pid"; tail -5 "$E2E_TMP/idle.err")"
    done
    echo "$(printf '%s\n' "${late[@]}" | median) ms (runs: ${late[*]})"
}

start_sway
spawn_as_user "$E2E_TMP/idle.err" vantaline-idle --timeout 2
daemon=$SPAWNED
echo "vantaline-idle: the saver starts at most $(cycles) after the idle time"
echo "vantaline-idle: peak RSS $(awk '/VmHWM/ { print $2 }' "/proc/$daemon/status") kB"
kill "$daemon"

spawn_as_user "$E2E_TMP/swayidle.log" swayidle -w timeout 2 "$WL_BIN/vantaline /S"
swayidle=$SPAWNED
echo "swayidle: the saver starts at most $(cycles) after the idle time"
echo "swayidle: peak RSS $(awk '/VmHWM/ { print $2 }' "/proc/$swayidle/status") kB"
