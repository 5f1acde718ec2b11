#!/usr/bin/env bash
# Typed characters and Backspace in the spin box are refused with the system
# beep; Delete, the arrow keys, paste and Escape sound nothing.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/dialog_helpers.sh"

start_dialog_session
bells="$E2E_TMP/bells"
"${BELL_WATCH:?BELL_WATCH must name the bell listener}" >"$bells" 2>/dev/null &
E2E_PIDS+=($!)
for _ in $(seq 100); do
    grep -q ready "$bells" && break
    sleep 0.05
done
grep -q ready "$bells" || fail "the bell listener did not start"

# Presses keys, then checks how many bells have rung in all.
expect_bells_after() {
    local expected=$1
    shift
    press "$@"
    sleep 0.3
    [ "$(grep -c bell "$bells")" = "$expected" ] || fail "after $*: $(grep -c bell "$bells") bells, not $expected"
}

store_speed 12
start_dialog
expect_bells_after 0 Tab
expect_bells_after 1 7
expect_bells_after 2 BackSpace
expect_bells_after 3 space
# End Delete removes nothing, Home Delete the 1; Up Up makes 2 into 4.
expect_bells_after 3 End Delete Home Delete Up Up ctrl+v Escape
press shift+Tab Return
expect_exit_0
grep -qx 'Speed=4' "$INI" || fail "the keys left: $(cat "$INI")"

echo "PASS"
