#!/usr/bin/env bash
# Launch of the speed dialog: from starting the program to its window being
# visible, median of 10 runs, and the program's resident memory once the
# dialog is up. Runs under its own Xvfb and matchbox; run it by hand:
#   bench/dialog_launch.sh [path/to/vantaline]
source "$(dirname "$0")/../tests/e2e/lib.sh"
source "$(dirname "$0")/../tests/e2e/dialog_helpers.sh"

export VANTALINE="${1:-${VANTALINE:-$(dirname "$0")/../build/vantaline}}"
[ -x "$VANTALINE" ] || fail "no binary at $VANTALINE"
runs=${RUNS:-10}

start_dialog_session
store_speed 6

times=()
rss=()
for _ in $(seq "$runs"); do
    start=$(date +%s%N)
    "$VANTALINE" 2>/dev/null &
    pid=$!
    until [ -n "$(visible_window '^ Vantaline$')" ]; do
        process_gone "$pid" && fail "the program ended before its dialog appeared"
    done
    visible=$(date +%s%N)
    times+=($(((visible - start) / 1000000)))
    # The resident memory once the dialog has settled, a moment after it is
    # visible.
    sleep 0.3
    rss+=("$(awk '/^VmRSS:/ { print $2 }' "/proc/$pid/status")")
    kill -TERM "$pid"
    expect_ends "$pid" "SIGTERM"
done

median() {
    sort -n | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}
echo "launch to dialog visible, ms: ${times[*]}"
echo "median launch to dialog visible: $(printf '%s\n' "${times[@]}" | median) ms ($runs runs)"
echo "median resident memory with the dialog up: $(printf '%s\n' "${rss[@]}" | median) kB"
