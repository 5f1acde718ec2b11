#!/usr/bin/env bash
# Our saver beside two of XScreenSaver's hacks that do much the same work
# at the same 60 ms tick: blitspin (a picture turned in steps) and
# rotzoomer (a picture turned and zoomed). On one Xvfb at 640x480x16, then
# on one at 1024x768x24, each runs alone in turn, in interleaved rounds, so
# that whatever else loads the machine falls on all three alike. Prints
# each run's CPU (share of one core over the measured seconds, from the
# scheduler's own nanosecond count), the X server's CPU over the same
# seconds (it does the copies a client asks for, so it counts too), the
# program's wakes per 60 ms tick (the times it went to sleep, as the
# scheduler counts its voluntary context switches) and its peak RSS; then
# the medians, and our ratio to each peer, CPU counted with the server's. A fourth program, present_floor, runs the
# saver's own frame path with one pixel changing a tick: its CPU and the
# server's are the floor under ours, what the frames at the vertical blank
# cost by themselves.
#
#   bench/peers.sh [ROUNDS [SECONDS]]     (3 rounds of 10 s by default)
#
# With BEFORE naming another build of the saver (an older one, say), it runs
# in every round too, as "earlier", for a before-and-after from one run;
# so does that build's present_floor, as "earlyfloor", where it has one.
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

# The times the process's threads have gone to sleep of their own accord.
sleeps() {
    cat "/proc/$1"/task/*/status 2>/dev/null | awk '/^voluntary_ctxt_switches/ { s += $2 } END { print s + 0 }'
}

# Runs one program for a warm-up and the measured seconds; appends
# "CPU-percent peak-kB server-CPU-percent wakes-a-tick" to the results file
# of its name.
measure() {
    local name=$1 geometry=$2 pid c0 c1 s0 s1 w0 w1 peak
    shift 2
    env --default-signal=INT "$@" >/dev/null 2>"$E2E_TMP/$name.err" &
    pid=$!
    # The warm-up and the measurement are spans of time, alike for every
    # program measured: what is measured is what each does in them.
    sleep 2
    process_gone "$pid" && fail "$name ended early: $(cat "$E2E_TMP/$name.err")"
    c0=$(cpu_ns "$pid")
    s0=$(cpu_ns "$server")
    w0=$(sleeps "$pid")
    sleep "$seconds"
    c1=$(cpu_ns "$pid")
    s1=$(cpu_ns "$server")
    w1=$(sleeps "$pid")
    peak=$(awk '/VmHWM/ { print $2 }' "/proc/$pid/status")
    kill -TERM "$pid"
    wait_exit "$pid" 5 || fail "$name did not end on SIGTERM"
    awk -v d=$((c1 - c0)) -v ds=$((s1 - s0)) -v dw=$((w1 - w0)) -v s="$seconds" -v p="$peak" \
        'BEGIN { printf "%.2f %d %.2f %.2f\n", d / 1e7 / s, p, ds / 1e7 / s, dw / (s / 0.06) }' \
        | tee -a "$E2E_TMP/$name@$geometry" | {
        read -r cpu kb xcpu wakes
        printf '  %-10s %-12s CPU %5.2f %% + server %5.2f %%  wakes a tick %4.2f  peak RSS %5.1f MB\n' "$name" \
            "$geometry" "$cpu" "$xcpu" "$wakes" "$(awk -v k="$kb" 'BEGIN { print k / 1024 }')"
    }
}

stop_server() {
    stop_process "${E2E_PIDS[-1]}"
    unset 'E2E_PIDS[-1]'
}

col() { awk -v c="$1" '{ print $c }' "$2" | median; }

for geometry in 640x480x16 1024x768x24; do
    start_xvfb "$geometry"
    server=${E2E_PIDS[-1]}
    for round in $(seq "$rounds"); do
        echo "$geometry: round $round of $rounds"
        measure vantaline "$geometry" "$VANTALINE" /S
        measure floor "$geometry" "$BENCH_BIN/present_floor"
        [ -z "${BEFORE:-}" ] || measure earlier "$geometry" "$BEFORE" /S
        [ -z "${BEFORE:-}" ] || [ ! -x "$(dirname "$BEFORE")/bench/present_floor" ] \
            || measure earlyfloor "$geometry" "$(dirname "$BEFORE")/bench/present_floor"
        measure blitspin "$geometry" "$hacks/blitspin" -root -delay 60000
        measure rotzoomer "$geometry" "$hacks/rotzoomer" -root -delay 60000
    done
    stop_server
done

echo "medians over $rounds rounds of $seconds s (load average: $(cut -d' ' -f1-3 /proc/loadavg)):"
ours=(vantaline)
floors=(floor)
[ -z "${BEFORE:-}" ] || ours+=(earlier)
[ ! -s "$E2E_TMP/earlyfloor@640x480x16" ] || floors+=(earlyfloor)
for geometry in 640x480x16 1024x768x24; do
    for name in "${ours[@]}" "${floors[@]}" blitspin rotzoomer; do
        run="$E2E_TMP/$name@$geometry"
        printf '  %-10s %-12s CPU %5.2f %% + server %5.2f %% = %5.2f %%  wakes a tick %4.2f  peak RSS %5.1f MB\n' \
            "$name" "$geometry" "$(col 1 "$run")" "$(col 3 "$run")" "$(awk '{ print $1 + $3 }' "$run" | median)" \
            "$(col 4 "$run")" "$(col 2 "$run" | awk '{ print $1 / 1024 }')"
    done
    for own in "${ours[@]}" "${floors[@]}"; do
        for peer in blitspin rotzoomer; do
            awk -v oc="$(awk '{ print $1 + $3 }' "$E2E_TMP/$own@$geometry" | median)" \
                -v orss="$(col 2 "$E2E_TMP/$own@$geometry")" \
                -v pc="$(awk '{ print $1 + $3 }' "$E2E_TMP/$peer@$geometry" | median)" \
                -v prss="$(col 2 "$E2E_TMP/$peer@$geometry")" -v own="$own" -v name="$peer" -v g="$geometry" \
                'BEGIN { printf "  %s / %-10s %-12s CPU with the server %.2f  peak RSS %.2f\n", own, name, g, (pc > 0 ? oc / pc : 0), orss / prss }'
        done
    done
done
