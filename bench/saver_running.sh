#!/usr/bin/env bash
# The running saver measured from outside: CPU over 10 s of steady state,
# peak RSS, and the time from start to the first presented frame (median of
# 10), on Xvfb at 640x480x16 and at 1024x768x24. Beside it, how long a
# present waits for the vertical blank on the same server (median of 30,
# from present_floor): the first frame cannot come sooner than the first
# tick at 60 ms plus that wait.
source "$(dirname "$0")/saver_lib.sh"
helper="$BENCH_BIN/first_frame"

for geometry in 640x480x16 1024x768x24; do
    start_xvfb "$geometry"
    xvfb_pid=${E2E_PIDS[-1]}
    store_speed 6
    start_saver
    # Two seconds of warming up, counted in the saver's own frames.
    wait_for_frames 33
    ticks=$(getconf CLK_TCK)
    read -r u0 s0 < <(awk '{ print $14, $15 }' "/proc/$SAVER_PID/stat")
    sleep 10
    read -r u1 s1 < <(awk '{ print $14, $15 }' "/proc/$SAVER_PID/stat")
    peak=$(awk '/VmHWM/ { print $2 }' "/proc/$SAVER_PID/status")
    kill -TERM "$SAVER_PID"
    expect_saver_ends "SIGTERM"
    cpu=$(awk -v d=$((u1 + s1 - u0 - s0)) -v t="$ticks" 'BEGIN { printf "%.2f", d / t / 10 * 100 }')

    # At speed 0 the ring stands upright; its left side crosses the middle row
    # of the screen within the first fifth of the width.
    store_speed 0
    w=${geometry%%x*}
    h=${geometry#*x}
    h=${h%%x*}
    firsts=$(for _ in $(seq 10); do "$helper" 0 $((h / 2)) $((w / 5)) "$VANTALINE" /S || fail "first_frame failed"; done)
    waits=$("$BENCH_BIN/present_floor" 30) || fail "present_floor failed"
    blank=$(echo "$waits" | median)
    echo "$geometry: CPU $cpu % of one core over 10 s, peak RSS $((peak / 1024)) MB ($peak kB)," \
        "start to first frame median $(echo "$firsts" | median) ms (of $(echo "$firsts" | tr '\n' ' '))," \
        "a present's wait for the vertical blank median $blank ms"
    stop_process "$xvfb_pid"
done
