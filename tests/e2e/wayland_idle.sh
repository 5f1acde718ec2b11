#!/usr/bin/env bash
# swayidle, the idle daemon of wlroots compositors, starts the saver after
# its idle time, a key ends it, and swayidle starts it again after the next
# idle time. The saver keeps no idle inhibitor, so a later timeout still
# comes while it runs.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/wayland.sh"
idle=3

start_sway

# The locker records when and as which process each saver started, and the
# later timeout when it came, so the test watches only its own saver.
locker="$WL_BIN/locker"
cat >"$locker" <<LOCKER
#!/bin/sh
echo "\$\$ \$(date +%s.%N)" >>"$E2E_TMP/starts"
exec vantaline /S
LOCKER
chmod 0755 "$locker"
chown "$WL_USER:" "$locker"

began=$(date +%s.%N)
spawn_as_user "$E2E_TMP/swayidle.log" swayidle -w timeout "$idle" locker \
    timeout $((idle * 2)) "date +%s.%N >>$E2E_TMP/later"

wait_for_start() {
    local count=$1 i
    for i in $(seq 300); do
        [ -f "$E2E_TMP/starts" ] && [ "$(wc -l <"$E2E_TMP/starts")" -ge "$count" ] && return 0
        sleep 0.05
    done
    fail "swayidle did not start the saver (start $count): $(cat "$E2E_TMP/swayidle.log")"
}

# Fails unless the saver that wrote the given line of the starts file runs
# full screen, keeps running for the given seconds, then ends it with a key
# and sets ENDED to when it ended.
end_with_key() {
    local line=$1 hold=$2 pid i window
    read -r pid _ < <(sed -n "${line}p" "$E2E_TMP/starts")
    wait_for_sway_window " Vantaline" >/dev/null || fail "the saver window did not appear"
    sleep "$hold"
    window=$(sway_window " Vantaline")
    [ "${window#xdg_shell 0 0 }" = "${WL_OUTPUT_SIZE/x/ }" ] || fail "the saver window: $window"
    kill -0 "$pid" 2>/dev/null || fail "saver $line did not keep running: $(cat "$E2E_TMP/swayidle.log")"
    keys Shift_L
    for i in $(seq 100); do
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.05
    done
    kill -0 "$pid" 2>/dev/null && fail "a key did not end saver $line"
    ENDED=$(date +%s.%N)
}

# Seconds from the first time to the second, to a tenth.
elapsed() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.1f", b - a }'; }
at_least() { awk -v x="$1" -v min="$2" 'BEGIN { exit !(x >= min) }'; }

wait_for_start 1
first=$(elapsed "$began" "$(sed -n '1s/.* //p' "$E2E_TMP/starts")")
at_least "$first" $((idle - 1)) || fail "the saver started after $first s, before the idle time"
# Past the later timeout: swayidle, which waits for its command, runs the
# later one as soon as the saver ends, if the compositor sent it.
end_with_key 1 $((idle + 1))
ended_first=$ENDED
for i in $(seq 40); do
    [ -s "$E2E_TMP/later" ] && break
    sleep 0.05
done
[ -s "$E2E_TMP/later" ] || fail "the later timeout did not come while the saver ran"

wait_for_start 2
again=$(elapsed "$ended_first" "$(sed -n '2s/.* //p' "$E2E_TMP/starts")")
at_least "$again" $((idle - 1)) || fail "the second start came $again s after the first ended"
end_with_key 2 1
echo "swayidle: started after $first s, ended by a key, started again $again s later"
echo PASS
