#!/usr/bin/env bash
# The saver at Speed 7 for a long run under Xvfb (600 s unless a number of
# seconds is given): its RSS sampled every 10 s, and the interval between
# the frames it presents, seen from outside through the X Damage extension.
# Prints the RSS at 10 s and at the end with its range after the first
# minute, and the mean, 99th percentile and largest frame interval.
source "$(dirname "$0")/saver_lib.sh"
seconds=${1:-600}

start_xvfb 640x480x16
store_speed 7
start_saver
"$BENCH_BIN/frame_watch" "$SAVER_WINDOW" "$seconds" >"$E2E_TMP/frames" &
watch_pid=$!
: >"$E2E_TMP/rss"
for ((t = 10; t <= seconds; t += 10)); do
    sleep 10
    echo "$t $(awk '/VmRSS/ { print $2 }' "/proc/$SAVER_PID/status")" >>"$E2E_TMP/rss"
done
wait "$watch_pid" || fail "frame_watch failed: no frame intervals to report"
kill -TERM "$SAVER_PID"
expect_saver_ends "SIGTERM"
[ -s "$E2E_TMP/frames" ] || fail "frame_watch saw no frame"

awk 'NR == 1 { first = $2 } $1 >= 60 { if (!lo || $2 < lo) lo = $2; if ($2 > hi) hi = $2 } { last = $2 }
     END { printf "RSS: %d kB at 10 s, %d kB at the end; %d to %d kB after the first minute\n", first, last, lo, hi }' "$E2E_TMP/rss"
awk 'NR > 1 { print $1 - p } { p = $1 }' "$E2E_TMP/frames" | sort -n |
    awk '{ v[NR] = $1; s += $1 } END { i = int(NR * 0.99); if (i < 1) i = 1;
          printf "frames: %d intervals, mean %.2f ms, 99th percentile %.2f ms, largest %.2f ms\n", NR, s / NR, v[i], v[NR] }'

