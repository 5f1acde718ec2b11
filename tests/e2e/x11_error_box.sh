#!/usr/bin/env bash
# The saver's error box is read, or not shown at all. On a 320x240 screen
# without a window manager, where no mode of 640x480 or more exists, it
# lies whole on the screen and can be read: dark text and a button on a
# light face. Return dismisses it, and the saver then runs on until a key,
# and ends with a failure status. On an 8-bit screen, where no box could
# be painted, the program ends at once in either mode, its failure on
# standard error.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/x11_helpers.sh"

# The share of the box's pixels that are light, in the last screenshot.
light_share() {
    convert "$E2E_TMP/box.png" -crop "$BOX_GEOMETRY" +repage -colorspace gray -threshold 75% -format '%[fx:mean]' info:
}
# The box is whole once it has been drawn: it then shows a light face.
box_drawn() {
    screenshot "$E2E_TMP/box.png"
    BOX_GEOMETRY=$(window_geometry "$MESSAGE_BOX")
    awk -v l="$(light_share)" 'BEGIN { exit !(l > 0.5) }'
}

case_the_error_box_is_whole_and_readable_on_a_320x240_screen() {
    local w h x y light dark
    use_temp_config
    start_xvfb 320x240x24
    launch_saver
    wait_for_message_box || fail "no error box for the missing mode: $(saver_errors)"
    wait_until 5 box_drawn || fail "the box at $BOX_GEOMETRY never showed a light face"
    echo "the box: $BOX_GEOMETRY"
    IFS='x+' read -r w h x y <<<"$BOX_GEOMETRY"
    [ "$x" -ge 0 ] && [ "$y" -ge 0 ] && [ $((x + w)) -le 320 ] && [ $((y + h)) -le 240 ] ||
        fail "the box at $BOX_GEOMETRY is not whole on the 320x240 screen"
    # Readable: mostly a light face, with dark text on it.
    light=$(light_share)
    dark=$(convert "$E2E_TMP/box.png" -crop "$BOX_GEOMETRY" +repage -colorspace gray -negate -threshold 70% \
        -format '%[fx:mean]' info:)
    echo "light $light, dark $dark"
    awk -v l="$light" -v d="$dark" 'BEGIN { exit !(l > 0.5 && d > 0.01 && d < 0.4) }' ||
        fail "the box is not dark text on a light face: light $light, dark $dark"
    grep -qx 'vantaline: Display mode cannot be changed (640x480 16bit)' <(saver_errors) ||
        fail "unexpected report: $(saver_errors)"
    xdotool windowfocus "$MESSAGE_BOX" key Return
    expect_no_message_box "Return did not dismiss it"
    expect_saver_running "after the box was dismissed"
    xdotool key Shift_L
    expect_saver_fails "a key after the box"
}

# On an 8-bit screen, where Qt could paint no window, neither mode leaves a
# window that nobody can see or end: each ends at once with status 1, the
# cause on standard error.
on_an_8_bit_screen() {
    use_temp_config
    start_xvfb 640x480x8
    "${PROGRAM[@]}" "$(vantaline_binary)" "$@" 2>"$E2E_TMP/8-bit.err" &
    local pid=$!
    E2E_PIDS+=("$pid")
    expect_ends "$pid" "the failure on an 8-bit screen" 5 "$E2E_TMP/8-bit.err" 1
    expect_nothing_left "the program on an 8-bit screen"
}
cannot_paint='The display cannot be used: Qt cannot paint on a screen of depth 8'

case_on_an_8_bit_screen_the_saver_ends_with_its_failure_on_standard_error() {
    on_an_8_bit_screen /S
    grep -qx 'vantaline: Surface cannot be made' "$E2E_TMP/8-bit.err" || fail "unexpected report: $(cat "$E2E_TMP/8-bit.err")"
    grep -qxF "vantaline: the error box cannot be shown: $cannot_paint" "$E2E_TMP/8-bit.err" ||
        fail "no word of the box that cannot be shown: $(cat "$E2E_TMP/8-bit.err")"
}

case_on_an_8_bit_screen_the_dialog_ends_with_its_failure_on_standard_error() {
    on_an_8_bit_screen
    grep -qxF "vantaline: $cannot_paint" "$E2E_TMP/8-bit.err" || fail "unexpected report: $(cat "$E2E_TMP/8-bit.err")"
}

run_case "$@"
