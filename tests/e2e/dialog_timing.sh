#!/usr/bin/env bash
# The spin box's own timing, which a loaded machine would blur: its tests
# run one at a time.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/dialog_helpers.sh"

setup() {
    start_dialog_session
}

# A held spin button steps at once, then after 400 ms, then every 100 ms:
# held for a second from 1 that is 8 steps. Qt's own timing would give 5.
case_a_held_spin_button_repeats_after_400_ms_then_every_100_ms() {
    local held
    store_speed 1
    start_dialog
    hold_at 121 24 1
    press shift+Tab Return
    expect_dialog_ends "OK"
    held=$(sed -n 's/^Speed=//p' "$INI")
    [ "$held" -ge 8 ] && [ "$held" -le 11 ] || fail "holding the up button for a second gave $held, not about 9"
}

run_case "$@"
