#!/usr/bin/env bash
# What the dialog shows for a stored value, what the keyboard and the
# pointer do to it, and what OK then stores.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/dialog_helpers.sh"

setup() {
    start_dialog_session
}

# Starts the dialog over the stored value ("-": no file), presses the keys,
# the last of them pressing OK, and expects the value OK stores.
expect_keys_store() {
    local stored=$1 keys=$2 expected=$3
    store_speed "$stored"
    start_dialog
    # shellcheck disable=SC2086
    press $keys
    expect_dialog_ends "$keys"
    expect_stored "$expected" "stored $stored, then $keys"
    expect_no_dialog_errors
}

case_without_a_file_it_shows_6_and_ok_stores_6() { expect_keys_store - Return 6; }
case_a_stored_0_shows_and_stores_1() { expect_keys_store 0 Return 1; }
case_a_stored_negative_value_shows_and_stores_1() { expect_keys_store -7 Return 1; }
case_a_stored_300_shows_and_stores_66() { expect_keys_store 300 Return 66; }
case_a_stored_0x1a_shows_and_stores_26() { expect_keys_store 0x1A Return 26; }
case_a_stored_word_shows_and_stores_6() { expect_keys_store ten Return 6; }
case_space_on_ok_stores_the_value() { expect_keys_store 12 space 12; }
case_the_keypads_enter_on_ok_stores_the_value() { expect_keys_store 12 KP_Enter 12; }
case_up_in_the_spin_box_adds_one_each_time() { expect_keys_store 6 "Tab Up Up Up shift+Tab Return" 9; }
case_down_in_the_spin_box_takes_one_and_tab_goes_on_to_close_then_ok() {
    expect_keys_store 6 "Tab Down Tab Tab Return" 5
}
case_up_at_66_stays_66() { expect_keys_store 66 "Tab Up Up shift+Tab Return" 66; }
case_down_at_1_stays_1() { expect_keys_store 1 "Tab Down Down shift+Tab Return" 1; }
case_typed_digits_and_backspace_change_nothing() { expect_keys_store 6 "Tab 7 BackSpace space shift+Tab Return" 6; }
case_a_0_left_by_delete_is_stored_as_1() { expect_keys_store 10 "Tab Home Delete shift+Tab Return" 1; }
case_an_emptied_field_is_stored_as_1() { expect_keys_store 12 "Tab Delete shift+Tab Return" 1; }
case_paste_changes_nothing() { expect_keys_store 12 "Tab ctrl+c End ctrl+v shift+Tab Return" 12; }
case_cut_changes_nothing() { expect_keys_store 12 "Tab ctrl+x shift+Tab Return" 12; }
case_shift_delete_changes_nothing() { expect_keys_store 12 "Tab shift+Delete shift+Tab Return" 12; }
case_escape_does_nothing() { expect_keys_store - "Escape Return" 6; }

# Enter in the spin box does nothing: had it pressed OK, the program would
# have stored 7 and ended before the second Up.
case_enter_in_the_spin_box_neither_stores_nor_ends() {
    store_speed -
    start_dialog
    press Tab Up Return Up shift+Tab Return
    expect_dialog_ends "OK after Enter in the spin box"
    expect_stored 8 "Enter in the spin box, then Up and OK"
}

# Clicking OK takes the focus first, so a 0 left in the field is stored as 1.
case_clicking_ok_after_deleting_to_0_stores_1() {
    store_speed 10
    start_dialog
    press Tab Home Delete
    click_ok
    expect_dialog_ends "a click on OK"
    expect_stored 1 "clicking OK after deleting to 0"
}

# A middle click pastes the X selection into a line edit; not into this one.
# A double click selects the shown 12, which makes it the selection.
case_a_middle_click_pastes_nothing_into_the_field() {
    store_speed 12
    start_dialog
    double_click_at 100 30
    middle_click_at 100 30
    press shift+Tab Return
    expect_dialog_ends "OK"
    expect_stored 12 "a middle click in the field"
}

run_case "$@"
