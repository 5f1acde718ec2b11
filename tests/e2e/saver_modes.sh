#!/usr/bin/env bash
# The display mode on a server that can really switch: Xorg's dummy driver
# with a chosen list of modes. The saver takes 640x480, or the smallest 4:3
# mode above it, or the smallest of any ratio, and the desktop's mode is back
# after it ends however it ended; with nothing large enough it says so and
# still runs until a key.
source "$(dirname "$0")/lib.sh"
use_temp_config

# Mode list, the mode expected while the saver runs, how it is ended.
check_mode() {
    local expected=$1 ending=$2
    shift 2
    start_xorg_dummy "$@"
    local desktop
    desktop=$(current_mode)
    start_saver
    [ "$(current_mode)" = "$expected" ] || fail "modes $*: running in $(current_mode), not $expected"
    case $ending in
        key) xdotool key Shift_L ;;
        term) kill -TERM "$SAVER_PID" ;;
    esac
    expect_saver_ends "modes $*, $ending"
    [ "$(current_mode)" = "$desktop" ] || fail "modes $*: $(current_mode) after the end, not $desktop"
    echo "modes $*: ran at $expected, back to $desktop after $ending"
}

check_mode 640x480 key 1024x768 800x600 640x480
check_mode 640x480 term 1024x768 800x600 640x480
check_mode 800x600 key 1280x1024 1024x768 800x600 720x400
check_mode 960x540 key 1280x720 960x540 1280x1024

start_xorg_dummy 600x400 320x240
start_saver
box=$(wait_for_message_box 2) || fail "no message box for the missing mode"
grep -qx 'vantaline: Display mode cannot be changed (640x480 16bit)' <(saver_errors) \
    || fail "unexpected report: $(saver_errors)"
[ "$(current_mode)" = 600x400 ] || fail "the mode changed to $(current_mode)"
xdotool windowfocus "$box" key Return
sleep 0.3
[ -z "$(message_box)" ] || fail "the message box is still there"
expect_saver_running "without a display"
xdotool windowfocus "$(xdotool search --name ' Vantaline' | head -n 1)" key Shift_L
expect_saver_ends "a key without a display"
