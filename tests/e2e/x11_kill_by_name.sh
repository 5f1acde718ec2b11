#!/usr/bin/env bash
# A kill by the saver's name, as pkill vantaline and pkill -9 vantaline do,
# leaves its guardian standing: with two monitors, the desktop's modes are
# back within a second and nothing of the program is left. The kill goes
# only to this test's own processes whose name holds "vantaline", never
# through pkill, which would reach beyond the test.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/monitors.sh"
source "$(dirname "$0")/guardian_helpers.sh"
source "$(dirname "$0")/x11_helpers.sh"
use_temp_config
use_temp_runtime

start_monitors 2
desktop=$(monitor_layout)
for signal in TERM KILL; do
    start_saver
    [ "$(monitor_geometry DUMMY0)" = 640x480+0+0 ] || fail "the saver runs at $(monitor_geometry DUMMY0)"
    [ -n "$(program_processes screen-guardian)" ] || fail "no guardian runs beside the saver"
    named=$(own_processes_named vantaline)
    [ -n "$named" ] || fail "no process of the test is named for vantaline"
    # shellcheck disable=SC2086 # one pid a word
    kill -"$signal" $named
    wait_exit "$SAVER_PID" 3 || fail "the saver outlived SIG$signal"
    deadline=$(($(date +%s%N) + 1000000000))
    until [ "$(monitor_layout)" = "$desktop" ]; do
        [ "$(date +%s%N)" -lt "$deadline" ] || fail "SIG$signal by name: a second later $(monitor_layout | tr '\n' ' ')"
        sleep 0.01
    done
    expect_nothing_left "SIG$signal by name"
    echo "SIG$signal to what is named vantaline: $(echo "$named" | wc -w) process, the modes back within a second"
done
