#!/usr/bin/env bash
# A real idle launcher starts the saver after its idle time, a key ends it,
# and the launcher then counts again and starts it a second time. Slow: the
# launcher's shortest idle time is a minute.
source "$(dirname "$0")/lib.sh"
binary=$(vantaline_binary)

start_xvfb 640x480x16
use_temp_config >/dev/null

# The locker records when and as which process each saver started, so the
# test watches only its own saver.
locker="$E2E_TMP/locker"
cat >"$locker" <<LOCKER
#!/bin/sh
echo "\$\$ \$(date +%s)" >>"$E2E_TMP/starts"
exec "$binary" /S
LOCKER
chmod +x "$locker"

began=$(date +%s)
xautolock -time 1 -locker "$locker" -nocloseout -nocloseerr >"$E2E_TMP/xautolock.log" 2>&1 &
E2E_PIDS+=($!)

wait_for_start() {
    local count=$1 i
    for i in $(seq 1000); do
        [ -f "$E2E_TMP/starts" ] && [ "$(wc -l <"$E2E_TMP/starts")" -ge "$count" ] && return 0
        sleep 0.1
    done
    fail "the launcher did not start the saver (start $count): $(cat "$E2E_TMP/xautolock.log")"
}

# The saver keeps running until a key ends it. It is the launcher's child,
# not ours, so its end shows only as its pid going.
expect_ended_by_key() {
    local pid=$1 which=$2 i
    sleep 1.5
    kill -0 "$pid" 2>/dev/null || fail "the $which saver did not keep running"
    xdotool key Shift_L
    for i in $(seq 100); do
        kill -0 "$pid" 2>/dev/null || return 0
        sleep 0.05
    done
    fail "a key did not end the $which saver"
}

wait_for_start 1
read -r pid started < <(sed -n 1p "$E2E_TMP/starts")
[ $((started - began)) -ge 55 ] || fail "the saver started after $((started - began)) s, before the idle time"
expect_ended_by_key "$pid" first
ended=$(date +%s)

wait_for_start 2
read -r pid2 started2 < <(sed -n 2p "$E2E_TMP/starts")
[ $((started2 - ended)) -ge 55 ] || fail "the second start came $((started2 - ended)) s after the first ended"
expect_ended_by_key "$pid2" second
echo "idle launcher: started after $((started - began)) s, ended by a key, started again $((started2 - ended)) s later"
