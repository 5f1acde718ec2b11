#!/usr/bin/env bash
# swayidle, the idle daemon of wlroots compositors, starts the saver, one
# behaviour a run: wayland_idle.sh CASE.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/wayland.sh"

# The locker records each saver's process id, when it started and how it
# ended, so that the test watches only its own savers.
make_locker() {
    cat >"$WL_BIN/locker" <<LOCKER
#!/bin/sh
vantaline /S &
saver=\$!
echo "\$saver \$(date +%s.%N)" >>"$E2E_TMP/starts"
wait \$saver
echo "\$saver \$?" >>"$E2E_TMP/ends"
LOCKER
    chmod 0755 "$WL_BIN/locker"
}

starts() { [ -f "$E2E_TMP/starts" ] && wc -l <"$E2E_TMP/starts" || echo 0; }
ends() { [ -f "$E2E_TMP/ends" ] && wc -l <"$E2E_TMP/ends" || echo 0; }
at_least() { [ "$(starts)" -ge "$1" ]; }
ended() { [ "$(ends)" -ge "$1" ]; }

# Waits for the given start and sets SAVER_PID to that saver's process id.
wait_for_start_number() {
    wait_until 20 at_least "$1" || fail "swayidle did not start the saver (start $1)"
    read -r SAVER_PID _ < <(sed -n "${1}p" "$E2E_TMP/starts")
}

# Ends saver number n with a key (Shift, unless a command that presses
# another follows n), after checking that it runs, full screen with the
# ring turning; fails unless it ends with status 0.
end_with_key() {
    local run=$1
    shift
    wait_for_ring HEADLESS-1
    frames_go_on HEADLESS-1 || fail "saver $run stopped turning"
    expect_running "$SAVER_PID" "saver $run did not keep running"
    wait_until 10 process_focused "$SAVER_PID" || fail "saver $run does not have the keyboard focus"
    if [ $# -eq 0 ]; then
        set -- keys Shift_L
    fi
    "$@"
    wait_until 10 ended "$run" || fail "a key did not end saver $run"
    [ "$(sed -n "${run}p" "$E2E_TMP/ends")" = "$SAVER_PID 0" ] || fail "saver $run ended: $(sed -n "${run}p" "$E2E_TMP/ends")"
}

# Ten runs in a row, each started by swayidle as a line of sway's
# configuration starts it, with the session's environment (XWayland's
# DISPLAY included), the pointer last over a native window: none ends by
# itself, each ends by a key, and swayidle starts the next.
case_ten_runs() {
    start_sway
    store_speed 6
    # The native window: the program's own dialog.
    spawn_as_user "$E2E_TMP/window.log" vantaline
    dialog=$SPAWNED
    wait_until 20 native_window_up || fail "no native window: $(cat "$E2E_TMP/window.log")"
    read -r _ x y _ _ <<<"$(sway_window " Vantaline" "$dialog")"
    make_locker
    as_user swaymsg exec "swayidle -w timeout 2 $WL_BIN/locker" >/dev/null
    for run in $(seq 10); do
        # Over the native window, which the saver's window then covers.
        pointer_set $((x + 10 + run * 5)) $((y + 10 + run * 5))
        wait_for_start_number "$run"
        grep -q '^DISPLAY=' "/proc/$SAVER_PID/environ" || fail "the saver has no DISPLAY"
        end_with_key "$run"
    done
    echo "ten runs, each ended by a key"
}

native_window_up() {
    [ -n "$(sway_window " Vantaline" "$dialog")" ]
}


# The saver holds no idle inhibitor: a later timeout still comes while it
# runs, and swayidle starts the saver again after the next idle time.
# Without -w, swayidle runs each command at once, so the later one runs
# while the saver still does.
case_later_timeout() {
    local idle=2
    start_sway
    make_locker
    store_speed 6
    spawn_as_user "$E2E_TMP/swayidle.log" swayidle timeout "$idle" "$WL_BIN/locker" \
        timeout $((idle * 2)) "date +%s.%N >>$E2E_TMP/later"
    began=$(date +%s.%N)
    wait_for_start_number 1
    first=$(awk -v a="$began" -v b="$(sed -n '1s/.* //p' "$E2E_TMP/starts")" 'BEGIN { printf "%.1f", b - a }')
    awk -v x="$first" -v min=$((idle - 1)) 'BEGIN { exit !(x >= min) }' || fail "the saver started after $first s"
    wait_for_ring HEADLESS-1
    wait_until $((idle * 3)) test -s "$E2E_TMP/later" || fail "the later timeout did not come while the saver ran"
    expect_running "$SAVER_PID" "the saver did not keep running to the later timeout"
    end_with_key 1
    wait_for_start_number 2
    end_with_key 2
    echo "swayidle: started after $first s, the later timeout came while it ran, started again"
}

# A key that sway binds (the logo key held, and 2, bound to a workspace)
# ends a saver that swayidle started, as any key does, and the next idle
# time starts the next saver: the chain goes on.
case_a_bound_key_ends_the_saver_and_the_chain_goes_on() {
    WL_SWAY_CONFIG="bindsym Mod4+1 workspace number 1
bindsym Mod4+2 workspace number 2" start_sway
    make_locker
    store_speed 6
    as_user swaymsg exec "swayidle -w timeout 2 $WL_BIN/locker" >/dev/null
    wait_for_start_number 1
    end_with_key 1 as_user wtype -M logo -k 2 -m logo
    wait_for_start_number 2
    end_with_key 2
    echo "a bound key ended the first saver; swayidle started the second"
}

run_case "$@"
