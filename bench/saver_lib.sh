# Shared by the saver's benchmark scripts: the test helpers, the binary,
# the watchers built beside it, and the median of a list of numbers.
# shellcheck shell=bash
bench_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
top=$(cd "$bench_dir/.." && pwd)
export VANTALINE=${VANTALINE:-$top/build/vantaline}
[ -x "$VANTALINE" ] || { echo "build first (scripts/run or scripts/test), or set VANTALINE" >&2; exit 1; }
# The build tree's watchers and the tests' probes.
build=$(dirname "$VANTALINE")
BENCH_BIN="$build/bench"
for watcher in mode_watch first_frame frame_watch present_floor; do
    [ -x "$BENCH_BIN/$watcher" ] || { echo "$BENCH_BIN/$watcher is missing: build the project with benchmarks on" >&2; exit 1; }
done
export PATH="$build/tests/probes:$PATH"
source "$top/tests/e2e/lib.sh"
use_temp_config

median() {
    sort -n | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else printf "%.1f\n", (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

now_ms() {
    echo $(($(date +%s%N) / 1000000))
}

# Starts mode_watch waiting for a monitor to be WIDTHxHEIGHT again, its
# notice going to $E2E_TMP/back, and returns once it watches; sets WATCHER
# to its pid. A notice of an earlier run must not pass for this one's, so
# its "ready" is cleared first.
start_mode_watch() {
    rm -f "$E2E_TMP/watch.err"
    "$BENCH_BIN/mode_watch" "$1" "$2" >"$E2E_TMP/back" 2>"$E2E_TMP/watch.err" &
    WATCHER=$!
    E2E_PIDS+=("$WATCHER")
    wait_until 5 grep -q ready "$E2E_TMP/watch.err" || fail "mode_watch did not start: $(cat "$E2E_TMP/watch.err")"
}

# Waits for the mode watcher to see the mode back, for at most 5 seconds,
# and fails if it did not.
expect_mode_watch_done() {
    wait_exit "$WATCHER" 5 || fail "$1: the desktop's mode did not come back"
    [ "$EXIT_STATUS" -eq 0 ] || fail "$1: mode_watch failed with status $EXIT_STATUS: $(cat "$E2E_TMP/watch.err")"
}

# Stops an X server (or any helper) this script started and collects it.
stop_process() {
    local pid=$1
    kill "$pid"
    wait_exit "$pid" 5 || fail "process $pid did not end on SIGTERM"
}

# For the idle daemons' benchmarks: puts a stand-in for the saver in the
# folder FOLDER (the user's WL_BIN under a compositor, after wayland.sh)
# that notes in $E2E_TMP/starts when it starts, then runs SAVER (by default
# the saver that was there); saver_pid and saver_up then tell of the saver,
# and started_at_least N tells whether the stand-in noted N starts.
stand_in_timed_saver() {
    local folder=${1:-$WL_BIN} saver=${2:-}
    if [ -z "$saver" ]; then
        saver=$folder/vantaline-saver
        mv "$folder/vantaline" "$saver"
    fi
    cat >"$folder/vantaline" <<SAVER
#!/bin/sh
date +%s%N >>"$E2E_TMP/starts"
exec "$saver" "\$@"
SAVER
    chmod 0755 "$folder/vantaline"
    # The compositor's user runs it, and writes the times here.
    chmod 0777 "$E2E_TMP"
}
started_at_least() {
    [ -f "$E2E_TMP/starts" ] && [ "$(wc -l <"$E2E_TMP/starts")" -ge "$1" ]
}
saver_pid() {
    pgrep -f "^$WL_BIN/vantaline-saver /S" | head -n 1
}
saver_up() {
    [ -n "$(saver_pid)" ]
}
