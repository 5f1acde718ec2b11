#!/usr/bin/env bash
# Another client holds the keyboard when the saver starts (HOLD=briefly: for
# a moment, as a menu being closed does): the saver keeps trying, has the
# keyboard as soon as it is free, and a key ends it. HOLD=throughout: the
# keyboard never comes free; after a second of trying the saver gives the
# screen back and ends with a failure status, saying why.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/guardian_helpers.sh"
source "$(dirname "$0")/x11_helpers.sh"
use_temp_config
use_temp_runtime

start_xorg_dummy 1024x768 800x600 640x480
case ${HOLD:?HOLD must be briefly or throughout} in
briefly) hold_ms=500 ;;
throughout) hold_ms=8000 ;;
*) fail "HOLD is $HOLD" ;;
esac
"$probe" hold-grab "$hold_ms" >"$E2E_TMP/holder" &
holder=$!
E2E_PIDS+=("$holder")
for _ in $(seq 100); do
    grep -q held "$E2E_TMP/holder" && break
    sleep 0.02
done
grep -q held "$E2E_TMP/holder" || fail "the other client could not take the keyboard: $(cat "$E2E_TMP/holder")"

start_bare_saver
if [ "$HOLD" = briefly ]; then
    wait_for_window Vantaline >/dev/null || fail "the saver window did not appear"
    wait_exit "$holder" 5 || fail "the other client kept the keyboard"
    for _ in $(seq 40); do
        outcome=$("$probe" grab) || break
        sleep 0.05
    done
    [ "$outcome" = already-grabbed ] || fail "the saver did not take the keyboard once it was free: $outcome"
    expect_saver_running "once it had the keyboard"
    xdotool key Shift_L
    expect_saver_ends "a key once it had the keyboard"
    echo "the keyboard held for ${hold_ms} ms: the saver took it then, and a key ended it"
else
    wait_exit "$SAVER_PID" 4 || fail "the saver kept running without the keyboard"
    [ "$EXIT_STATUS" -eq 1 ] || fail "the saver without the keyboard ended with status $EXIT_STATUS"
    grep -qx 'vantaline: the keyboard cannot be had: another program holds it' <(saver_errors) ||
        fail "it said: $(saver_errors)"
    [ "$(current_mode)" = 1024x768 ] || fail "the saver without the keyboard left $(current_mode)"
    expect_nothing_left "the saver without the keyboard"
    echo "the keyboard never free: the saver said so and gave the screen back"
fi
