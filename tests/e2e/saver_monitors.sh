#!/usr/bin/env bash
# Several monitors side by side on Xorg's dummy driver, the desktop painted
# red: the saver takes the primary monitor at 640x480 with the ring on it,
# every other monitor shows black with the pointer hidden, the others keep
# their modes, and every monitor's mode is back after each way of ending.
# The pointer counts on every monitor in one coordinate space, and monitors
# plugged in or out while the saver runs are followed.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/monitors.sh"
source "$(dirname "$0")/x11_helpers.sh"
require_probe wm_close

setup() {
    use_temp_config
    store_speed 0
}

# The layout while the saver runs: the primary (named first) at 640x480 at
# its own corner, every other output as it was.
expected_running_layout() {
    local primary=$1 before=$2
    echo "$before" | awk -v p="$primary" '$1 == p { split($2, g, "+"); $2 = "640x480+" g[2] "+" g[3] } { print }'
}

# Starts the saver and checks what the monitors show: the ring on the
# primary, no desktop anywhere, the other modes untouched. Sets
# BEFORE_LAYOUT to the layout before the start.
start_and_look() {
    local primary=$1
    BEFORE_LAYOUT=$(monitor_layout)
    start_saver
    [ "$(monitor_layout)" = "$(expected_running_layout "$primary" "$BEFORE_LAYOUT")" ] ||
        fail "while running the layout is $(monitor_layout | tr '\n' ' ')"
    screenshot "$E2E_TMP/running.png"
    expect_no_desktop "$E2E_TMP/running.png" "while the saver runs"
    expect_ring_on "$E2E_TMP/running.png" "$(monitor_geometry "$primary")"
}

expect_layout_back() {
    [ "$(monitor_layout)" = "$BEFORE_LAYOUT" ] || fail "after $1 the layout is $(monitor_layout | tr '\n' ' ')"
}

case_the_pointer_is_hidden_on_the_other_monitor() {
    start_monitors 2
    move_pointer 1500 400
    start_saver
    wait_until 5 cursor_is hidden || fail "the pointer shows on the second monitor"
    xdotool key Shift_L
    expect_saver_ends "a key"
}

case_the_pointer_is_hidden_on_the_savers_monitor() {
    start_monitors 2
    move_pointer 300 200
    start_saver
    wait_until 5 cursor_is hidden || fail "the pointer shows on the saver's monitor"
    xdotool key Shift_L
    expect_saver_ends "a key"
}

# The saver turns here, so that its frames tell when it has seen a move.
case_thirty_pixels_on_the_second_monitor_keep_it_running() {
    start_monitors 2
    store_speed 6
    move_pointer 1500 400
    start_saver
    move_pointer 1505 400
    wait_for_frames 2
    expect_saver_running "after 5 pixels on the second monitor"
    move_pointer 1535 430
    wait_for_frames 2
    expect_saver_running "30 pixels on both axes on the second monitor"
    move_pointer 1475 370
    wait_for_frames 2
    expect_saver_running "30 pixels the other way on the second monitor"
    xdotool key Shift_L
    expect_saver_ends "a key"
}

case_a_31_pixel_move_on_the_second_monitor_ends_it() {
    start_monitors 2
    store_speed 6
    move_pointer 1500 400
    start_saver
    move_pointer 1505 400
    wait_for_frames 2
    expect_saver_running "after 5 pixels on the second monitor"
    xdotool mousemove 1536 400
    expect_saver_ends "31 pixels on the second monitor"
    expect_no_saver_errors
}

case_a_key_gives_every_monitor_its_mode_back() {
    start_monitors 2
    start_and_look DUMMY0
    xdotool key Escape
    expect_saver_ends "a key"
    expect_layout_back "a key"
}

case_sigterm_gives_every_monitor_its_mode_back() {
    start_monitors 2
    start_and_look DUMMY0
    kill -TERM "$SAVER_PID"
    expect_saver_ends "SIGTERM"
    expect_layout_back "SIGTERM"
}

case_the_window_managers_close_request_gives_every_monitor_its_mode_back() {
    start_monitors 2
    start_and_look DUMMY0
    wm_close "$SAVER_WINDOW"
    expect_saver_ends "the close request"
    expect_layout_back "the close request"
}

# Focus given to another of the saver's windows (a black one) keeps it
# running, in its mode, and still turning.
case_the_focus_on_the_second_monitors_black_window_keeps_it_running_and_turning() {
    local cover
    start_monitors 2
    store_speed 64
    move_pointer 1500 400
    start_saver
    cover=$(xdotool getmouselocation --shell | sed -n 's/^WINDOW=//p')
    [ -n "$cover" ] && [ "$cover" != "$SAVER_WINDOW" ] || fail "no window of the saver's under the pointer on DUMMY1"
    xdotool windowfocus "$cover"
    wait_until 5 focus_is "$cover" || fail "the focus did not go to the second monitor's window"
    wait_for_frames 3
    expect_saver_running "with the focus on the second monitor's window"
    [ "$(monitor_geometry DUMMY0)" = 640x480+0+0 ] || fail "the focus elsewhere gave the mode up: $(monitor_geometry DUMMY0)"
    xdotool key Shift_L
    expect_saver_ends "a key with the focus on DUMMY1"
}
focus_is() {
    [ "$(xdotool getwindowfocus)" = "$1" ]
}

# The primary monitor is where the saver goes, also when it is not the first.
case_a_primary_second_monitor_gets_the_saver_and_the_first_goes_black() {
    start_monitors 2
    xrandr --output DUMMY1 --primary
    start_and_look DUMMY1
    xdotool key Shift_L
    expect_saver_ends "a key"
    expect_layout_back "a key"
}

case_a_31_pixel_move_on_the_first_monitor_ends_it_when_the_second_is_primary() {
    start_monitors 2
    store_speed 6
    xrandr --output DUMMY1 --primary
    move_pointer 100 100
    start_saver
    move_pointer 105 100
    wait_for_frames 2
    expect_saver_running "after 5 pixels on the first monitor"
    xdotool mousemove 136 100
    expect_saver_ends "31 pixels on the first monitor"
}

case_with_three_monitors_no_desktop_shows() {
    start_monitors 3
    start_and_look DUMMY0
    xdotool key Shift_L
    expect_saver_ends "a key"
    expect_layout_back "a key"
}

# Monitors switched off, on again, to another mode, and a new one plugged
# in while the saver runs: it keeps running and whatever is on then is
# covered.
case_a_monitor_switched_off_while_it_runs_leaves_no_desktop_in_view() {
    start_monitors 3
    start_and_look DUMMY0
    xrandr --output DUMMY2 --off
    wait_for_no_desktop "$E2E_TMP/shot.png" 5 || fail "the desktop shows after DUMMY2 went off: $(desktop_in_view "$E2E_TMP/shot.png")"
    expect_ring_on "$E2E_TMP/shot.png" 640x480+0+0
    expect_saver_running "after DUMMY2 went off"
}

case_a_monitor_switched_back_on_while_it_runs_is_covered() {
    start_monitors 3
    xrandr --output DUMMY2 --off
    start_and_look DUMMY0
    xrandr --output DUMMY2 --auto --right-of DUMMY1
    wait_for_no_desktop "$E2E_TMP/shot.png" 5 || fail "the desktop shows after DUMMY2 came back: $(desktop_in_view "$E2E_TMP/shot.png")"
    expect_ring_on "$E2E_TMP/shot.png" 640x480+0+0
    expect_saver_running "after DUMMY2 came back"
}

case_a_monitor_in_another_mode_and_one_plugged_in_below_are_covered() {
    start_monitors 2
    start_and_look DUMMY0
    xrandr --output DUMMY1 --mode 800x600 --pos 1024x0
    plug_monitor DUMMY2 --pos 0x768
    wait_for_no_desktop "$E2E_TMP/shot.png" 5 || fail "the desktop shows after the changes: $(desktop_in_view "$E2E_TMP/shot.png")"
    expect_ring_on "$E2E_TMP/shot.png" 640x480+0+0
    xdotool key Shift_L
    expect_saver_ends "a key after the changes"
    [ "$(monitor_geometry DUMMY0)" = 1024x768+0+0 ] || fail "DUMMY0 is at $(monitor_geometry DUMMY0) afterwards"
    [ "$(monitor_geometry DUMMY1)" = 800x600+1024+0 ] || fail "DUMMY1 is at $(monitor_geometry DUMMY1) afterwards"
    expect_no_saver_errors
}

# A second monitor turned on beside the saver's while it runs, on each side
# in turn. On the left or above, xrandr pushes the saver's monitor along to
# make room; the saver window must go with it, the new monitor be covered
# and no cover come over the ring. Each layout is tried six times, as the
# events of one change may come in one batch or in several.
expect_monitor_turned_on_covered() {
    local side=$1 run
    start_monitors 1
    # Plugged once and switched off, so that each run's change is only the
    # one a monitor turned on makes.
    plug_monitor DUMMY1 --right-of DUMMY0
    xrandr --output DUMMY1 --off
    for run in 1 2 3 4 5 6; do
        start_saver
        xrandr --output DUMMY1 --mode 1024x768 "--$side" DUMMY0 || fail "xrandr could not turn DUMMY1 on"
        if ! wait_for_no_desktop "$E2E_TMP/shot.png" 5; then
            expect_saver_running "run $run, after a monitor came on ($side)"
            fail "run $run: the desktop shows after a monitor came on ($side): $(desktop_in_view "$E2E_TMP/shot.png")"
        fi
        [ "$(window_geometry "$SAVER_WINDOW")" = "$(monitor_geometry DUMMY0)" ] ||
            fail "run $run: the saver window lies at $(window_geometry "$SAVER_WINDOW"), its monitor at $(monitor_geometry DUMMY0)"
        expect_ring_on "$E2E_TMP/shot.png" "$(monitor_geometry DUMMY0)"
        expect_saver_running "run $run, after a monitor came on ($side)"
        xdotool key Shift_L
        expect_saver_ends "a key in run $run"
        # Its monitor has its own mode back, wherever the new one put it.
        [ "$(monitor_geometry DUMMY0 | sed 's/+.*//')" = 1024x768 ] ||
            fail "run $run: after the saver, its monitor is at $(monitor_geometry DUMMY0) ($side)"
        # The next run starts from the one monitor again.
        xrandr --output DUMMY1 --off --output DUMMY0 --mode 1024x768 --pos 0x0 ||
            fail "the monitor could not be laid out again"
    done
    expect_no_saver_errors
}

case_a_monitor_turned_on_left_of_the_savers_is_covered_and_the_ring_shows() { expect_monitor_turned_on_covered left-of; }
case_a_monitor_turned_on_above_the_savers_is_covered_and_the_ring_shows() { expect_monitor_turned_on_covered above; }
case_a_monitor_turned_on_right_of_the_savers_is_covered_and_the_ring_shows() { expect_monitor_turned_on_covered right-of; }
case_a_monitor_turned_on_below_the_savers_is_covered_and_the_ring_shows() { expect_monitor_turned_on_covered below; }

run_case "$@"
