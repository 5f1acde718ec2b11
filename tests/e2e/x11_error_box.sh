#!/usr/bin/env bash
# On a 320x240 screen without a window manager, where no mode of 640x480 or
# more exists, the saver's error box lies whole on the screen and can be
# read: dark text and a button on a light face. Return dismisses it, and
# the saver then runs on until a key.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/x11_helpers.sh"
use_temp_config
use_temp_runtime

start_xvfb 320x240x24
launch_saver
box=$(wait_for_message_box) || fail "no error box for the missing mode"
# The box is whole once it has been drawn; wait until it shows anything but
# black.
for _ in $(seq 60); do
    screenshot "$E2E_TMP/box.png"
    geometry=$(window_geometry "$box")
    light=$(convert "$E2E_TMP/box.png" -crop "$geometry" +repage -colorspace gray -threshold 75% \
        -format '%[fx:mean]' info: 2>/dev/null || echo 0)
    awk -v l="$light" 'BEGIN { exit !(l > 0.5) }' && break
    sleep 0.05
done
echo "the box: $geometry"
IFS='x+' read -r w h x y <<<"$geometry"
[ "$x" -ge 0 ] && [ "$y" -ge 0 ] && [ $((x + w)) -le 320 ] && [ $((y + h)) -le 240 ] ||
    fail "the box at $geometry is not whole on the 320x240 screen"
# Readable: mostly a light face, with dark text on it.
dark=$(convert "$E2E_TMP/box.png" -crop "$geometry" +repage -colorspace gray -negate -threshold 70% \
    -format '%[fx:mean]' info:)
echo "light $light, dark $dark"
awk -v l="$light" -v d="$dark" 'BEGIN { exit !(l > 0.5 && d > 0.01 && d < 0.4) }' ||
    fail "the box is not dark text on a light face: light $light, dark $dark"
grep -qx 'vantaline: Display mode cannot be changed (640x480 16bit)' <(saver_errors) ||
    fail "unexpected report: $(saver_errors)"
xdotool windowfocus "$box" key Return
for _ in $(seq 60); do
    [ -z "$(message_box)" ] && break
    sleep 0.05
done
[ -z "$(message_box)" ] || fail "the box is still there"
expect_saver_running "after the box was dismissed"
xdotool key Shift_L
expect_saver_ends "a key after the box"
