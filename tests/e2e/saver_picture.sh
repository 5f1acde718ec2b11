#!/usr/bin/env bash
# At speed 0 the saver shows the built-in ring upright, centred, stretched
# from its 200x200 box on the 260x210 surface to about 492x457 pixels of a
# 640x480 screen, in the picture's own colours on black.
source "$(dirname "$0")/lib.sh"
picture="$(dirname "$0")/../../saver/Picture.bmp"

start_xvfb 640x480x16
use_temp_config
printf '[Config]\nSpeed=0\n' >"$INI"
start_saver
screenshot "$E2E_TMP/first.png"
sleep 0.3
screenshot "$E2E_TMP/second.png"
expect_saver_running "while drawing"

[ "$(identify -format %# "$E2E_TMP/first.png")" = "$(identify -format %# "$E2E_TMP/second.png")" ] \
    || fail "at speed 0 the picture moved"

box=$(content_box "$E2E_TMP/first.png")
IFS='x+' read -r w h x y <<<"$box"
echo "ring: $box"
[ "$w" -ge 470 ] && [ "$w" -le 500 ] && [ "$h" -ge 435 ] && [ "$h" -le 465 ] || fail "the ring covers $box"
[ $(((2 * x + w) / 2 - 320)) -ge -4 ] && [ $(((2 * x + w) / 2 - 320)) -le 4 ] \
    && [ $(((2 * y + h) / 2 - 240)) -ge -4 ] && [ $(((2 * y + h) / 2 - 240)) -le 4 ] || fail "the ring is off centre: $box"
[ "$w" -gt "$h" ] || fail "the stretch should make the ring wider than high: $box"

# Colours the picture does not hold mean blending, filtering or a wrong
# conversion somewhere between the picture and the screen.
strange=$(comm -13 <(colours_565 "$picture") <(colours_565 "$E2E_TMP/first.png"))
[ -z "$strange" ] || fail "colours that are not the picture's: $strange"
[ "$(colours_565 "$E2E_TMP/first.png" | wc -l)" -ge 40 ] || fail "too few of the picture's colours on the screen"

# Upright: of the picture at each quarter turn, scaled into the ring's
# screen box, the unturned one matches the screen best by far.
crop="$E2E_TMP/crop.png"
convert "$E2E_TMP/first.png" -crop 492x457+74+11 +repage "$crop"
differences() {
    convert "$picture" -rotate "$1" -sample '492x457!' "$E2E_TMP/turned.png"
    { compare -metric AE -fuzz 15% "$crop" "$E2E_TMP/turned.png" null: 2>&1 || true; } | cut -d" " -f1
}
upright=$(differences 0)
echo "pixels off the picture: upright $upright, turned $(differences 90) $(differences 180) $(differences 270)"
for angle in 90 180 270; do
    [ "$((upright * 3))" -lt "$(($(differences $angle) * 2))" ] || fail "the screen does not show the picture upright"
done

xdotool key Escape
expect_saver_ends "a key"
