#!/usr/bin/env bash
# The running saver measured from outside: CPU over 10 s of steady state,
# peak RSS, and the time from start to the first presented frame (median of
# 10), on Xvfb at 640x480x16 and at 1024x768x24.
source "$(dirname "$0")/saver_lib.sh"
helper="$E2E_TMP/first_frame"
cc -O2 -o "$helper" "$bench_dir/first_frame.c" -lX11

for geometry in 640x480x16 1024x768x24; do
    start_xvfb "$geometry"
    xvfb_pid=${E2E_PIDS[-1]}
    printf '[Config]\nSpeed=6\n' >"$INI"
    start_saver
    sleep 2
    ticks=$(getconf CLK_TCK)
    read -r u0 s0 < <(awk '{ print $14, $15 }' "/proc/$SAVER_PID/stat")
    sleep 10
    read -r u1 s1 < <(awk '{ print $14, $15 }' "/proc/$SAVER_PID/stat")
    peak=$(awk '/VmHWM/ { print $2 }' "/proc/$SAVER_PID/status")
    kill -TERM "$SAVER_PID"
    wait_exit "$SAVER_PID" 5 || true
    cpu=$(awk -v d=$((u1 + s1 - u0 - s0)) -v t="$ticks" 'BEGIN { printf "%.2f", d / t / 10 * 100 }')

    # At speed 0 the ring stands upright; its left side crosses the middle row
    # of the screen within the first fifth of the width.
    printf '[Config]\nSpeed=0\n' >"$INI"
    w=${geometry%%x*}
    h=${geometry#*x}
    h=${h%%x*}
    firsts=$(for i in $(seq 10); do "$helper" 0 $((h / 2)) $((w / 5)) "$VANTALINE" /S; done)
    echo "$geometry: CPU $cpu % of one core over 10 s, peak RSS $((peak / 1024)) MB ($peak kB)," \
        "start to first frame median $(echo "$firsts" | median) ms (of $(echo "$firsts" | tr '\n' ' '))"
    # The saver's runs joined the list after the server; stop the server.
    kill "$xvfb_pid"
    wait "$xvfb_pid" 2>/dev/null || true
done
