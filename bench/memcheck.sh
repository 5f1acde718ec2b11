#!/usr/bin/env bash
# A few seconds of the saver under valgrind's memcheck on Xvfb, ended by
# SIGTERM as an idle launcher ends it; prints the leak summary, the loss
# records, and which of them the program's own code made.
source "$(dirname "$0")/saver_lib.sh"
start_xvfb 640x480x16
store_speed 7
log="$E2E_TMP/memcheck.log"
valgrind --leak-check=full --show-leak-kinds=definite,indirect --num-callers=30 --log-file="$log.%p" \
    "$VANTALINE" /S 2>"$E2E_TMP/stderr" &
pid=$!
E2E_PIDS+=("$pid")
find_saver_window
# About eight seconds of frames, unless a count of frames is given.
E2E_TIME_SCALE=10 wait_for_frames "${1:-130}"
kill -TERM "$pid"
wait_exit "$pid" 30 || fail "the saver did not end under valgrind"
echo "exit status $EXIT_STATUS"
# Only the saver's own log: anything it starts (such as a D-Bus helper)
# logs on its own.
log="$log.$pid"
sed -n '/LEAK SUMMARY/,/suppressed/p' "$log" | sed 's/^==[0-9]*== //'
# A loss is the program's own when the frame that called the allocator is
# in the program's code; a loss made inside a library it calls is the
# library's.
own=$(awk '/are (definitely|indirectly) lost/ { record = $0; next }
           record && / by 0x/ { if ($0 ~ /(TForm|platform::|settings::|saver::|Project1|Unit1|Unit2)/) print record; record = "" }' "$log")
echo "the loss records:"
awk '/are (definitely|indirectly) lost/,/^==[0-9]*== $/' "$log" | sed 's/^==[0-9]*== //' | grep -E 'lost|by|at' | head -40
if [ -n "$own" ]; then
    echo "losses made by the program's own code:"
    echo "$own"
else
    echo "no loss made by the program's own code"
fi
