#!/usr/bin/env bash
# What the dialog shows for a stored value, what the keyboard does to it, and
# what OK then stores. Each row starts the program afresh on one X server.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/dialog_helpers.sh"

start_dialog_session

# stored value ("-": no file) | keys pressed after the dialog opens, the last
# of them pressing OK | the value OK stores
rows=(
    "-|Return|6"
    "0|Return|1"
    "-7|Return|1"
    "300|Return|66"
    "0x1A|Return|26"
    "ten|Return|6"
    "12|space|12"
    "12|KP_Enter|12"
    "6|Tab Up Up Up shift+Tab Return|9"
    "6|Tab Down Tab Tab Return|5"
    "66|Tab Up Up shift+Tab Return|66"
    "1|Tab Down Down shift+Tab Return|1"
    "6|Tab 7 BackSpace space shift+Tab Return|6"
    "10|Tab Home Delete shift+Tab Return|1"
    "12|Tab Delete shift+Tab Return|1"
    "12|Tab ctrl+c End ctrl+v shift+Tab Return|12"
    "12|Tab ctrl+x shift+Tab Return|12"
    "12|Tab shift+Delete shift+Tab Return|12"
    "-|Escape Return|6"
)

for row in "${rows[@]}"; do
    IFS='|' read -r stored keys expected <<<"$row"
    store_speed "$stored"
    start_dialog
    # shellcheck disable=SC2086
    press $keys
    expect_exit_0
    [ -f "$INI" ] || fail "[$row] OK wrote no file"
    [ "$(cat "$INI")" = "$(printf '[Config]\nSpeed=%s' "$expected")" ] ||
        fail "[$row] the file holds: $(cat "$INI")"
    [ ! -s "$DIALOG_ERR" ] || fail "[$row] stderr: $(cat "$DIALOG_ERR")"
done

# Enter in the spin box does nothing: the dialog stays and nothing is written.
store_speed -
start_dialog
press Tab Up Return
sleep 0.3
expect_running
[ ! -e "$INI" ] || fail "Enter in the spin box wrote the file"
press shift+Tab Return
expect_exit_0
grep -qx 'Speed=7' "$INI" || fail "OK after Enter in the spin box stored: $(cat "$INI")"

# Clicking OK takes the focus first, so a 0 left in the field is stored as 1.
store_speed 10
start_dialog
press Tab Home Delete
click_ok
expect_exit_0
grep -qx 'Speed=1' "$INI" || fail "clicking OK after deleting to 0 stored: $(cat "$INI")"

# A middle click pastes the X selection into a line edit; not into this one.
# A double click selects the shown 12, which makes it the selection.
store_speed 12
start_dialog
double_click_at 100 30
middle_click_at 100 30
press shift+Tab Return
expect_exit_0
grep -qx 'Speed=12' "$INI" || fail "a middle click pasted into the field: $(cat "$INI")"

# A held spin button steps at once, then after 400 ms, then every 100 ms:
# held for a second from 1 that is 8 steps. Qt's own timing would give 5.
store_speed 1
start_dialog
hold_at 121 24 1
press shift+Tab Return
expect_exit_0
held=$(sed -n 's/^Speed=//p' "$INI")
[ "$held" -ge 8 ] && [ "$held" -le 11 ] || fail "holding the up button for a second gave $held, not about 9"

echo "PASS"
