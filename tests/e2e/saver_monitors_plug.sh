#!/usr/bin/env bash
# Three monitors, and monitors unplugged and plugged in while the saver runs:
# it keeps running, whatever is in use then is covered, and afterwards every
# monitor in use has its mode.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/monitors.sh"
use_temp_config
printf '[Config]\nSpeed=0\n' >"$INI"

start_monitors 3
[ "$(monitor_layout | wc -l)" -eq 3 ] || fail "the test server has not three monitors: $(monitor_layout)"
xdotool mousemove 1500 400
start_saver
[ "$(monitor_geometry DUMMY0)" = 640x480+0+0 ] || fail "the saver is not on DUMMY0: $(monitor_layout | tr '\n' ' ')"
desktop_screenshot "$E2E_TMP/three.png"
expect_no_desktop "$E2E_TMP/three.png" "three monitors"
expect_ring_on "$E2E_TMP/three.png" 640x480+0+0

check_covered() {
    sleep 0.5
    expect_saver_running "$1; it reported: $(saver_errors)"
    desktop_screenshot "$E2E_TMP/plugged.png"
    expect_no_desktop "$E2E_TMP/plugged.png" "$1"
    expect_ring_on "$E2E_TMP/plugged.png" 640x480+0+0
    echo "$1: $(monitor_layout | tr '\n' ' ')covered"
}

xrandr --output DUMMY2 --off
check_covered "DUMMY2 unplugged"
xrandr --output DUMMY2 --auto --right-of DUMMY1
check_covered "DUMMY2 back"
xrandr --output DUMMY1 --off
check_covered "DUMMY1 unplugged"
# Back where it was, in another mode, and a fourth one below the others.
xrandr --output DUMMY1 --mode 800x600 --pos 1024x0
plug_monitor DUMMY3 --pos 0x768
check_covered "DUMMY1 at 800x600 and DUMMY3 below"

xdotool key Shift_L
expect_saver_ends "a key after the changes"
[ "$(monitor_geometry DUMMY0)" = 1024x768+0+0 ] || fail "DUMMY0 is at $(monitor_geometry DUMMY0) afterwards"
[ "$(monitor_geometry DUMMY1)" = 800x600+1024+0 ] || fail "DUMMY1 is at $(monitor_geometry DUMMY1) afterwards"
[ -z "$(saver_errors)" ] || fail "the saver reported: $(saver_errors)"
