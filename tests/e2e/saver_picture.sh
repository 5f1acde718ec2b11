#!/usr/bin/env bash
# What the saver shows at speed 0: the built-in ring, upright and still,
# centred, stretched from its 200x200 box on the 260x210 surface to about
# 492x457 pixels of a 640x480 screen, in the picture's own colours on black.
source "$(dirname "$0")/lib.sh"
require compare
picture="$E2E_DIR/../../saver/Picture.bmp"

setup() {
    start_xvfb 640x480x16
    use_temp_config
    store_speed 0
    start_saver
    screenshot "$E2E_TMP/ring.png"
}

case_the_ring_is_centred_and_wider_than_high() {
    expect_ring_on "$E2E_TMP/ring.png"
    echo "ring: $(content_box "$E2E_TMP/ring.png")"
}

# Shots a few frames apart, or a second apart where the saver sends no
# frame because nothing changed, are the same.
case_at_speed_0_the_ring_stands_still() {
    local status=0
    frame_wait "$SAVER_WINDOW" 3 1 2>/dev/null || status=$?
    [ "$status" -le 1 ] || fail "the saver's window went away"
    screenshot "$E2E_TMP/later.png"
    [ "$(identify -format %# "$E2E_TMP/ring.png")" = "$(identify -format %# "$E2E_TMP/later.png")" ] ||
        fail "at speed 0 the picture moved"
    expect_saver_running "at speed 0"
}

# Colours the picture does not hold mean blending, filtering or a wrong
# conversion somewhere between the picture and the screen.
case_the_screen_shows_only_the_pictures_colours() {
    local strange
    strange=$(comm -13 <(colours_565 "$picture") <(colours_565 "$E2E_TMP/ring.png"))
    [ -z "$strange" ] || fail "colours that are not the picture's: $strange"
    [ "$(colours_565 "$E2E_TMP/ring.png" | wc -l)" -ge 40 ] || fail "too few of the picture's colours on the screen"
}

# Of the picture at each quarter turn, scaled into the ring's screen box,
# the unturned one matches the screen best by far.
case_the_first_frame_shows_the_picture_upright() {
    local angle upright
    convert "$E2E_TMP/ring.png" -crop "$PICTURE_BOX" +repage "$E2E_TMP/box.png"
    upright=$(differences 0)
    echo "pixels off the picture: upright $upright, turned $(differences 90) $(differences 180) $(differences 270)"
    for angle in 90 180 270; do
        [ "$((upright * 3))" -lt "$(($(differences "$angle") * 2))" ] ||
            fail "the screen does not show the picture upright ($upright pixels off it, $(differences "$angle") turned by $angle)"
    done
}

# How many pixels of the screen's picture box differ from the picture
# turned by the given degrees and scaled into the box. compare answers 1
# when the pictures differ, which they always do a little; 2 is its error.
differences() {
    local status=0 count
    convert "$picture" -rotate "$1" -sample "${PICTURE_BOX%%+*}!" "$E2E_TMP/turned.png"
    count=$(compare -metric AE -fuzz 15% "$E2E_TMP/box.png" "$E2E_TMP/turned.png" null: 2>&1) || status=$?
    [ "$status" -le 1 ] || fail "compare failed: $count"
    echo "${count%% *}"
}

run_case "$@"
