#!/usr/bin/env bash
# Several monitors side by side on Xorg's dummy driver, the desktop painted
# red: the saver takes the primary monitor at 640x480 with the ring on it,
# every other monitor shows black with the pointer hidden, the others keep
# their modes, and every monitor's mode is back after each way of ending.
# The pointer counts on every monitor in one coordinate space.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/monitors.sh"
use_temp_config
printf '[Config]\nSpeed=0\n' >"$INI"
cursor_state=${CURSOR_STATE:?CURSOR_STATE must name the cursor probe}

# The layout while the saver runs: the primary (named first) at 640x480 at
# its own corner, every other output as it was.
expected_running_layout() {
    local primary=$1 before=$2
    echo "$before" | awk -v p="$primary" '$1 == p { split($2, g, "+"); $2 = "640x480+" g[2] "+" g[3] } { print }'
}

# Starts the saver and checks what the monitors show: the ring on the
# primary, no desktop anywhere, the other modes untouched.
start_and_look() {
    local primary=$1 what=$2 layout
    layout=$(monitor_layout)
    start_saver
    [ "$(monitor_layout)" = "$(expected_running_layout "$primary" "$layout")" ] \
        || fail "$what: while running the layout is $(monitor_layout | tr '\n' ' ')"
    desktop_screenshot "$E2E_TMP/running.png"
    expect_no_desktop "$E2E_TMP/running.png" "$what"
    expect_ring_on "$E2E_TMP/running.png" "$(monitor_geometry "$primary")"
    BEFORE_LAYOUT=$layout
}

expect_layout_back() {
    [ "$(monitor_layout)" = "$BEFORE_LAYOUT" ] || fail "$1: afterwards the layout is $(monitor_layout | tr '\n' ' ')"
}

start_monitors 2
[ "$(monitor_layout | wc -l)" -eq 2 ] || fail "the test server has not two monitors: $(monitor_layout)"

# The pointer resting on the second monitor: hidden there, and the dead
# zone works there: 30 pixels stay, 31 end it.
xdotool mousemove 1500 400
start_and_look DUMMY0 "two monitors"
[ "$("$cursor_state")" = hidden ] || fail "the pointer shows on the second monitor"
xdotool mousemove 1505 400
sleep 0.3
expect_saver_running "after 5 pixels on the second monitor; it reported: $(saver_errors)"
xdotool mousemove 1535 430
sleep 0.3
expect_saver_running "30 pixels on both axes on the second monitor; it reported: $(saver_errors)"
xdotool mousemove 1475 370
sleep 0.3
expect_saver_running "30 pixels the other way on the second monitor; it reported: $(saver_errors)"
xdotool mousemove 1536 400
expect_saver_ends "31 pixels on the second monitor"
expect_layout_back "a mouse movement"
echo "two monitors: saver on DUMMY0, DUMMY1 black, 31 pixels on DUMMY1 end it"

# The pointer on the saver's own monitor is hidden too.
xdotool mousemove 300 200
start_saver
[ "$("$cursor_state")" = hidden ] || fail "the pointer shows on the saver's monitor"
xdotool key Shift_L
expect_saver_ends "a key"

# Every way of ending gives every monitor its mode back.
for ending in key term wm_close; do
    start_and_look DUMMY0 "$ending"
    case $ending in
        key) xdotool key Escape ;;
        term) kill -TERM "$SAVER_PID" ;;
        wm_close) "${WM_CLOSE:?WM_CLOSE must name the close request helper}" "$(saver_window)" ;;
    esac
    expect_saver_ends "$ending"
    expect_layout_back "$ending"
    echo "ended by $ending: $(monitor_layout | tr '\n' ' ')"
done

# Focus given to another of the saver's windows (a black one) keeps it
# running, in its mode, and still turning.
printf '[Config]\nSpeed=64\n' >"$INI"
xdotool mousemove 1500 400
start_saver
cover=$(xdotool getmouselocation --shell | sed -n 's/^WINDOW=//p')
[ -n "$cover" ] && [ "$cover" != "$(saver_window)" ] || fail "no window of the saver's under the pointer on DUMMY1"
xdotool windowfocus "$cover"
sleep 0.5
expect_saver_running "with the focus on the second monitor's window; it reported: $(saver_errors)"
[ "$(monitor_geometry DUMMY0)" = 640x480+0+0 ] || fail "the focus elsewhere gave the mode up: $(monitor_geometry DUMMY0)"
shots=""
for i in 1 2 3 4; do
    desktop_screenshot "$E2E_TMP/turn$i.png"
    convert "$E2E_TMP/turn$i.png" -crop 640x480+0+0 +repage "$E2E_TMP/turn$i.crop.png"
    shots+="$(identify -format %# "$E2E_TMP/turn$i.crop.png") "
    sleep 0.07
done
[ "$(echo "$shots" | tr ' ' '\n' | sort -u | grep -c .)" -ge 2 ] || fail "the ring stopped turning with the focus on DUMMY1"
xdotool key Shift_L
expect_saver_ends "a key with the focus on DUMMY1"
printf '[Config]\nSpeed=0\n' >"$INI"
echo "focus on DUMMY1's window: still running and turning"

# The primary monitor is where the saver goes, also when it is not the first.
xrandr --output DUMMY1 --primary
xdotool mousemove 100 100
start_and_look DUMMY1 "DUMMY1 primary"
xdotool mousemove 105 100
sleep 0.3
expect_saver_running "after 5 pixels on the first monitor; it reported: $(saver_errors)"
xdotool mousemove 136 100
expect_saver_ends "31 pixels on the first monitor"
expect_layout_back "DUMMY1 primary"
echo "DUMMY1 primary: the saver runs on DUMMY1, DUMMY0 black"

[ -z "$(saver_errors)" ] || fail "the saver reported: $(saver_errors)"
