#!/usr/bin/env bash
# With two monitors under a window manager (matchbox), another window that
# activates itself while the saver runs (xdotool windowactivate, as a chat
# client or a dialog that steals the focus does) changes nothing: the saver
# keeps its mode, its covers and its grabs, the other window stays covered,
# and the next key, or the next movement, ends the saver as always.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/monitors.sh"
source "$(dirname "$0")/x11_helpers.sh"
use_temp_config
printf '[Config]\nSpeed=0\n' >"$INI"

start_monitors 2
start_wm
"$probe" window 1200 200 400 300 other >/dev/null &
E2E_PIDS+=($!)
other=$(wait_for_window '^other$') || fail "the other window did not appear"
desktop=$(monitor_layout)

active_window() {
    xprop -root _NET_ACTIVE_WINDOW | sed -n 's/.*window id # \(0x[0-9a-f]*\).*/\1/p'
}

for ending in key mouse; do
    xdotool mousemove 300 300
    start_saver
    running=$(monitor_layout)
    xdotool windowactivate "$other" 2>/dev/null || true
    for i in $(seq 60); do
        [ "$((16#$(active_window | sed 's/^0x//')))" = "$((other))" ] && break
        sleep 0.05
    done
    [ "$((16#$(active_window | sed 's/^0x//')))" = "$((other))" ] || fail "the window manager did not activate the other window"
    outcome=$("$probe" raise-watch "$other" "$(saver_window_id)") || fail "the activated window stayed on top: $outcome"
    expect_saver_running "after another window activated itself"
    [ "$(monitor_layout)" = "$running" ] || fail "the activation changed the layout to $(monitor_layout | tr '\n' ' ')"
    expect_keyboard_held "after another window activated itself"
    desktop_screenshot "$E2E_TMP/stolen.png"
    expect_no_desktop "$E2E_TMP/stolen.png" "after the activation"
    expect_no_white "$E2E_TMP/stolen.png" "after the activation"
    expect_ring_on "$E2E_TMP/stolen.png" "$(monitor_geometry DUMMY0)"
    if [ "$ending" = key ]; then
        xdotool key Shift_L
    else
        xdotool mousemove 305 300 && sleep 0.15 && xdotool mousemove 360 300
    fi
    expect_saver_ends "the $ending after the activation"
    [ "$(monitor_layout)" = "$desktop" ] || fail "after the $ending: $(monitor_layout | tr '\n' ' ')"
    echo "another window activated itself: mode, covers and grabs kept, the $ending ended the saver"
done
[ -z "$(saver_errors)" ] || fail "the saver reported: $(saver_errors)"
