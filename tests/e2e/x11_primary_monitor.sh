#!/usr/bin/env bash
# Under a window manager that knows nothing of several monitors
# (matchbox), with two monitors and the primary on either side, the saver
# window lies exactly on the primary monitor in the saver's mode, with the
# ring centred there, and no pixel of the desktop shows anywhere.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/monitors.sh"
source "$(dirname "$0")/x11_helpers.sh"
use_temp_config
printf '[Config]\nSpeed=0\n' >"$INI"

start_monitors 2
start_wm
for primary in DUMMY0 DUMMY1; do
    xrandr --output "$primary" --primary
    before=$(monitor_layout)
    xdotool mousemove 300 300
    start_saver
    geometry=$(monitor_geometry "$primary")
    [ "${geometry%%+*}" = 640x480 ] || fail "$primary runs at $geometry, not 640x480"
    [ "$(window_geometry "$(saver_window_id)")" = "$geometry" ] ||
        fail "the saver window lies at $(window_geometry "$(saver_window_id)"), its monitor at $geometry"
    desktop_screenshot "$E2E_TMP/$primary.png"
    expect_no_desktop "$E2E_TMP/$primary.png" "primary $primary"
    expect_ring_on "$E2E_TMP/$primary.png" "$geometry"
    xdotool key Shift_L
    expect_saver_ends "a key, primary $primary"
    [ "$(monitor_layout)" = "$before" ] || fail "primary $primary: afterwards $(monitor_layout | tr '\n' ' ')"
    echo "primary $primary: the saver on $geometry exactly, the ring centred, no desktop in view"
done
[ -z "$(saver_errors)" ] || fail "the saver reported: $(saver_errors)"
