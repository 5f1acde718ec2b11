#!/usr/bin/env bash
# The saver's windows on two monitors under a window manager that knows
# nothing of several monitors (matchbox) and under ones that composite
# (mutter, GNOME's, and KWin, KDE's): the saver window lies exactly on the
# primary monitor, and no other window can come over the saver's, be it
# raised, mapped as an override-redirect window (a notification's, a
# menu's) or activated to steal the focus.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/monitors.sh"
source "$(dirname "$0")/x11_helpers.sh"

setup() {
    use_temp_config
    start_monitors 2
    move_pointer 300 300
}

# The saver window lies on the primary monitor in the saver's mode, with
# the ring centred there, and no pixel of the desktop shows anywhere.
expect_saver_exactly_on() {
    local primary=$1 before geometry
    xrandr --output "$primary" --primary
    store_speed 0
    before=$(monitor_layout)
    start_saver
    geometry=$(monitor_geometry "$primary")
    [ "${geometry%%+*}" = 640x480 ] || fail "$primary runs at $geometry, not 640x480"
    [ "$(window_geometry "$SAVER_WINDOW")" = "$geometry" ] ||
        fail "the saver window lies at $(window_geometry "$SAVER_WINDOW"), its monitor at $geometry"
    wait_until 5 ring_shows_on "$geometry" || fail "no ring on $primary within 5 s"
    screenshot "$E2E_TMP/$primary.png"
    expect_no_desktop "$E2E_TMP/$primary.png" "primary $primary"
    expect_ring_on "$E2E_TMP/$primary.png" "$geometry"
    xdotool key Shift_L
    expect_saver_ends "a key"
    [ "$(monitor_layout)" = "$before" ] || fail "afterwards $(monitor_layout | tr '\n' ' ')"
    expect_no_saver_errors
}

case_the_saver_window_lies_exactly_on_the_first_monitor_when_it_is_primary() {
    start_wm
    expect_saver_exactly_on DUMMY0
}
case_the_saver_window_lies_exactly_on_the_second_monitor_when_it_is_primary() {
    start_wm
    expect_saver_exactly_on DUMMY1
}
case_the_saver_window_lies_exactly_on_its_monitor_under_mutter() {
    start_mutter
    expect_saver_exactly_on DUMMY0
}

# A window comes over one of the saver's windows three times; each time it
# is covered again before the saver's next frame, and the saver runs on.
expect_covered_again() {
    local how=$1 round outcome frames
    store_speed 6
    [ "$how" = raised ] && start_other_window 1200 200 400 300
    start_saver
    for round in 1 2 3; do
        if [ "$how" = raised ]; then
            outcome=$(x11_probe raise-watch "$OTHER_WINDOW" "$SAVER_WINDOW") || fail "round $round: the raised window stayed on top: $outcome"
        else
            outcome=$(x11_probe map-watch 1100 100 300 200 "$SAVER_WINDOW") || fail "round $round: the mapped window stayed on top: $outcome"
        fi
        echo "round $round: $outcome"
        frames=$(awk '{ print $3 }' <<<"$outcome")
        [ "$frames" -le 1 ] || fail "round $round: $frames frames went by before the window was covered"
        screenshot "$E2E_TMP/covered.png"
        expect_no_desktop "$E2E_TMP/covered.png" "round $round, after it was covered" "$OTHER_COLOUR"
    done
    expect_saver_running "after windows came over it"
    xdotool key Shift_L
    expect_saver_ends "a key"
    expect_no_saver_errors
}

case_a_window_raised_over_a_cover_is_covered_again_before_the_next_frame() {
    start_wm
    expect_covered_again raised
}
case_an_override_redirect_window_over_a_cover_is_covered_again_before_the_next_frame() {
    start_wm
    expect_covered_again override
}

# An override-redirect window mapped over the second monitor's cover while
# the saver runs, and left there, as a notification stays a few seconds:
# once the screen shows the covers over it again, no pixel of it shows, in
# any of several screenshots. A compositor paints what it shows in its own
# order, so the stacking order alone does not tell; and it paints in its own
# time, so the saver's next frame may reach the screen a frame of the
# compositor's later on a busy machine (map-watch, above, checks the
# stacking before the next frame).
expect_override_window_never_shows() {
    local shot
    store_speed 6
    start_saver
    # A compositor may show the saver's windows some frames after the
    # saver's first (KWin's does, on a busy machine): the other window
    # comes over them once they show.
    wait_for_no_desktop "$E2E_TMP/covered.png" 5 ||
        fail "the saver's windows did not show: $(desktop_in_view "$E2E_TMP/covered.png")"
    x11_probe override-window 1100 100 300 200 notice >/dev/null &
    E2E_PIDS+=($!)
    wait_for_window '^notice$' >/dev/null || fail "the override-redirect window did not appear"
    wait_until 5 no_desktop_now "$E2E_TMP/notice.png" "$OTHER_COLOUR" ||
        fail "the covers did not come over the override-redirect window: $(desktop_in_view "$E2E_TMP/notice.png" "$OTHER_COLOUR")"
    for shot in 1 2 3 4 5; do
        wait_for_frames 2
        screenshot "$E2E_TMP/notice.png"
        expect_no_desktop "$E2E_TMP/notice.png" "screenshot $shot with the window mapped" "$OTHER_COLOUR"
    done
    expect_saver_running "with the override-redirect window mapped"
    xdotool key Shift_L
    expect_saver_ends "a key"
    expect_no_saver_errors
}

case_an_override_redirect_window_that_stays_over_a_cover_never_shows() {
    start_wm
    expect_override_window_never_shows
}
case_an_override_redirect_window_that_stays_over_a_cover_never_shows_under_mutter() {
    start_mutter
    expect_override_window_never_shows
}
case_an_override_redirect_window_that_stays_over_a_cover_never_shows_under_kwin() {
    start_kwin_x11
    expect_override_window_never_shows
}

active_window_is() {
    local active
    active=$(xprop -root _NET_ACTIVE_WINDOW | sed -n 's/.*window id # \(0x[0-9a-f]*\).*/\1/p')
    [ -n "$active" ] && [ "$((active))" = "$(($1))" ]
}

# Another window that activates itself while the saver runs (xdotool
# windowactivate, as a chat client or a dialog that steals the focus does)
# changes nothing: the saver keeps its mode, its covers and its grabs, the
# other window stays covered, and the next key, or the next movement, ends
# the saver as always.
expect_focus_steal_changes_nothing() {
    local ending=$1 desktop running outcome
    store_speed 6
    start_other_window 1200 200 400 300
    desktop=$(monitor_layout)
    start_saver
    running=$(monitor_layout)
    # xdotool waits for the window manager to say the window is active,
    # which matchbox does not always do; the activation is looked for below.
    xdotool windowactivate "$OTHER_WINDOW" 2>/dev/null || :
    wait_until 5 active_window_is "$OTHER_WINDOW" || fail "the window manager did not activate the other window"
    outcome=$(x11_probe raise-watch "$OTHER_WINDOW" "$SAVER_WINDOW") || fail "the activated window stayed on top: $outcome"
    expect_saver_running "after another window activated itself"
    [ "$(monitor_layout)" = "$running" ] || fail "the activation changed the layout to $(monitor_layout | tr '\n' ' ')"
    expect_keyboard_held "after another window activated itself"
    screenshot "$E2E_TMP/stolen.png"
    expect_no_desktop "$E2E_TMP/stolen.png" "after the activation" "$OTHER_COLOUR"
    if [ "$ending" = key ]; then
        xdotool key Shift_L
    else
        move_pointer 305 300
        wait_for_frames 2
        xdotool mousemove 360 300
    fi
    expect_saver_ends "the $ending after the activation"
    [ "$(monitor_layout)" = "$desktop" ] || fail "after the $ending: $(monitor_layout | tr '\n' ' ')"
    expect_no_saver_errors
}

case_a_window_that_steals_the_focus_changes_nothing_and_a_key_still_ends_it() {
    start_wm
    expect_focus_steal_changes_nothing key
}
case_a_window_that_steals_the_focus_changes_nothing_and_a_move_still_ends_it() {
    start_wm
    expect_focus_steal_changes_nothing move
}

run_case "$@"
