#!/usr/bin/env bash
# A real idle launcher starts the saver after its idle time, a key ends it,
# and the launcher then counts again and starts it a second time. Slow: the
# launcher's shortest idle time is a minute.
source "$(dirname "$0")/lib.sh"
require xautolock

# Fails unless the saver that wrote the given line of the starts file keeps
# running, then ends it with a key. It is the launcher's child, not ours, so
# its end shows only as its pid going.
end_with_key() {
    local line=$1 pid window
    read -r pid _ < <(sed -n "${line}p" "$E2E_TMP/starts")
    window=$(wait_for_window '^ Vantaline$') || fail "saver $line showed no window"
    SAVER_WINDOW=$window wait_for_frames 5
    process_gone "$pid" && fail "saver $line did not keep running"
    xdotool key Shift_L
    wait_until 5 process_gone "$pid" || fail "a key did not end saver $line"
}

case_an_idle_launcher_starts_it_again_after_a_key_ended_it() {
    local locker began started ended started2
    start_xvfb 640x480x16
    use_temp_config
    # The locker records when and as which process each saver started, so
    # the test watches only its own saver.
    locker="$E2E_TMP/locker"
    cat >"$locker" <<LOCKER
#!/bin/sh
echo "\$\$ \$(date +%s)" >>"$E2E_TMP/starts"
exec "$(vantaline_binary)" /S
LOCKER
    chmod +x "$locker"
    began=$(date +%s)
    xautolock -time 1 -locker "$locker" -nocloseout -nocloseerr >"$E2E_TMP/xautolock.log" 2>&1 &
    E2E_PIDS+=($!)

    wait_for_lines "$E2E_TMP/starts" 1 90 || fail "the launcher did not start the saver: $(cat "$E2E_TMP/xautolock.log")"
    started=$(sed -n '1s/.* //p' "$E2E_TMP/starts")
    [ $((started - began)) -ge 55 ] || fail "the saver started after $((started - began)) s, before the idle time"
    end_with_key 1
    ended=$(date +%s)

    wait_for_lines "$E2E_TMP/starts" 2 90 || fail "the launcher did not start the saver again: $(cat "$E2E_TMP/xautolock.log")"
    started2=$(sed -n '2s/.* //p' "$E2E_TMP/starts")
    [ $((started2 - ended)) -ge 55 ] || fail "the second start came $((started2 - ended)) s after the first ended"
    end_with_key 2
    echo "idle launcher: started after $((started - began)) s, ended by a key, started again $((started2 - ended)) s later"
}

run_case "$@"
