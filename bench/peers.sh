#!/usr/bin/env bash
# Our saver beside two of XScreenSaver's hacks that do much the same work
# at the same 60 ms tick: blitspin (a picture turned in steps) and
# rotzoomer (a picture turned and zoomed). On one Xvfb at 640x480x16 each
# runs alone in turn, in interleaved rounds, so that whatever else loads
# the machine falls on all three alike; then our saver alone at
# 1024x768x24. Prints each run's CPU (share of one core over the measured
# seconds, from the scheduler's own nanosecond count) and peak RSS, the
# medians, and our ratio to each peer.
#
#   bench/peers.sh [ROUNDS [SECONDS]]     (3 rounds of 10 s by default)
#
# With BEFORE naming another build of the saver (an older one, say), it runs
# in every round too, as "earlier", for a before-and-after from one run.
#
# XScreenSaver's hacks come from Debian's xscreensaver-data-extra, which
# the script installs when it is missing (as root).
source "$(dirname "$0")/saver_lib.sh"
rounds=${1:-3}
seconds=${2:-10}
hacks=/usr/libexec/xscreensaver

if [ ! -x "$hacks/blitspin" ] || [ ! -x "$hacks/rotzoomer" ]; then
    echo "installing xscreensaver-data-extra for blitspin and rotzoomer" >&2
    log="$E2E_TMP/apt.log"
    install() { apt-get install -y -q -o DPkg::Lock::Timeout=600 xscreensaver-data-extra >>"$log" 2>&1; }
    install || { apt-get update -q >>"$log" 2>&1 && install; } \
        || fail "xscreensaver-data-extra could not be installed: $(tail -n 5 "$log")"
fi

# The hacks read ~/.xscreensaver; a private home keeps a user's settings
# out of the figures.
export HOME="$E2E_TMP/home"
mkdir -p "$HOME"
store_speed 6

# Nanoseconds the process's threads have spent on a CPU.
cpu_ns() {
    cat "/proc/$1"/task/*/schedstat 2>/dev/null | awk '{ s += $1 } END { printf "%.0f\n", s }'
}

# Runs one program for a warm-up and the measured seconds; appends
# "CPU-percent peak-kB" to the results file of its name.
measure() {
    local name=$1 geometry=$2 pid c0 c1 peak
    shift 2
    env --default-signal=INT "$@" >/dev/null 2>"$E2E_TMP/$name.err" &
    pid=$!
    # The warm-up and the measurement are spans of time, alike for every
    # program measured: what is measured is what each does in them.
    sleep 2
    process_gone "$pid" && fail "$name ended early: $(cat "$E2E_TMP/$name.err")"
    c0=$(cpu_ns "$pid")
    sleep "$seconds"
    c1=$(cpu_ns "$pid")
    peak=$(awk '/VmHWM/ { print $2 }' "/proc/$pid/status")
    kill -TERM "$pid"
    wait_exit "$pid" 5 || fail "$name did not end on SIGTERM"
    awk -v d=$((c1 - c0)) -v s="$seconds" -v p="$peak" 'BEGIN { printf "%.2f %d\n", d / 1e7 / s, p }' \
        | tee -a "$E2E_TMP/$name@$geometry" | {
        read -r cpu kb
        printf '  %-10s %-12s CPU %5.2f %%  peak RSS %5.1f MB\n' "$name" "$geometry" "$cpu" "$(awk -v k="$kb" 'BEGIN { print k / 1024 }')"
    }
}

stop_server() {
    stop_process "${E2E_PIDS[-1]}"
    unset 'E2E_PIDS[-1]'
}

col() { awk -v c="$1" '{ print $c }' "$2" | median; }

start_xvfb 640x480x16
for round in $(seq "$rounds"); do
    echo "round $round of $rounds"
    measure vantaline 640x480x16 "$VANTALINE" /S
    [ -z "${BEFORE:-}" ] || measure earlier 640x480x16 "$BEFORE" /S
    measure blitspin 640x480x16 "$hacks/blitspin" -root -delay 60000
    measure rotzoomer 640x480x16 "$hacks/rotzoomer" -root -delay 60000
done
stop_server
start_xvfb 1024x768x24
for round in $(seq "$rounds"); do
    measure vantaline 1024x768x24 "$VANTALINE" /S
    [ -z "${BEFORE:-}" ] || measure earlier 1024x768x24 "$BEFORE" /S
done
stop_server

echo "medians over $rounds rounds of $seconds s:"
runs=(vantaline@640x480x16 blitspin@640x480x16 rotzoomer@640x480x16 vantaline@1024x768x24)
[ -z "${BEFORE:-}" ] || runs+=(earlier@640x480x16 earlier@1024x768x24)
for run in "${runs[@]}"; do
    printf '  %-22s CPU %5.2f %%  peak RSS %5.1f MB\n' "$run" "$(col 1 "$E2E_TMP/$run")" \
        "$(col 2 "$E2E_TMP/$run" | awk '{ print $1 / 1024 }')"
done
ours=(vantaline)
[ -z "${BEFORE:-}" ] || ours+=(earlier)
for own in "${ours[@]}"; do
    own_cpu=$(col 1 "$E2E_TMP/$own@640x480x16")
    own_rss=$(col 2 "$E2E_TMP/$own@640x480x16")
    for peer in blitspin rotzoomer; do
        awk -v oc="$own_cpu" -v orss="$own_rss" -v pc="$(col 1 "$E2E_TMP/$peer@640x480x16")" \
            -v prss="$(col 2 "$E2E_TMP/$peer@640x480x16")" -v own="$own" -v name="$peer" \
            'BEGIN { printf "  %s / %-10s CPU %.2f  peak RSS %.2f\n", own, name, (pc > 0 ? oc / pc : 0), orss / prss }'
    done
done
