#!/usr/bin/env bash
# Typed characters and Backspace in the spin box are refused with the system
# beep; Delete, the arrow keys, paste and Escape sound nothing.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/dialog_helpers.sh"
require_probe bell_watch

setup() {
    start_dialog_session
    BELLS="$E2E_TMP/bells"
    bell_watch >"$BELLS" 2>/dev/null &
    E2E_PIDS+=($!)
    wait_until 5 grep -q ready "$BELLS" || fail "the bell listener did not start"
    store_speed 12
    start_dialog
    press Tab
}

bells() { grep -c bell "$BELLS" || :; }

# Presses keys, then waits until the bells rung in all reach the number
# expected.
expect_bells_after() {
    local expected=$1
    shift
    press "$@"
    wait_until 5 bells_rung "$expected" || fail "after $*: $(bells) bells, not $expected"
}
bells_rung() { [ "$(bells)" -ge "$1" ]; }

case_a_typed_digit_beeps() { expect_bells_after 1 7; }
case_backspace_beeps() { expect_bells_after 1 BackSpace; }
case_a_typed_space_beeps() { expect_bells_after 1 space; }

# Keys that sound nothing, then one that beeps: the dialog takes keys in
# order, so one bell in all means the first keys rang none. End Delete
# removes nothing, Home Delete the 1; Up Up makes 2 into 4.
case_delete_the_arrows_paste_and_escape_are_silent() {
    press End Delete Home Delete Up Up ctrl+v Escape
    expect_bells_after 1 7
    [ "$(bells)" -eq 1 ] || fail "$(bells) bells, not one"
    press shift+Tab Return
    expect_dialog_ends "OK"
    grep -qx 'Speed=4' "$INI" || fail "the keys left: $(cat "$INI")"
}

run_case "$@"
