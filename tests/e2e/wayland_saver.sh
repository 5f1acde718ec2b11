#!/usr/bin/env bash
# The saver in a Wayland session (headless sway), natively through SDL's
# Wayland driver (WL_PATH=native, no X server at all) or through XWayland
# (WL_PATH=xwayland): the ring drawn over the output, the turning, a key,
# the dead zone's edge and SIGTERM.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/wayland.sh"
picture="$(dirname "$0")/../../saver/Picture.bmp"

start_sway
case ${WL_PATH:?WL_PATH must be native or xwayland} in
native)
    # The 640x480 mode is emulated and scaled to the 1280x960 output;
    # pointer positions arrive in the mode's pixels, half the output's.
    step=2
    ;;
xwayland)
    # XWayland gives the window the whole output and positions in its
    # pixels.
    start_xwayland
    export WL_X=1
    step=1
    ;;
*) fail "WL_PATH is $WL_PATH" ;;
esac
read -r out_w out_h <<<"${WL_OUTPUT_SIZE/x/ }"
# XWayland's pointer starts at the output's centre and it hears of moves
# only over X windows; the pointer starts where it believes it is.
pointer_set $((out_w / 2)) $((out_h / 2))

# At speed 0 the ring stands upright in its 200x200 box of the 260x210
# surface, stretched over the whole output, in the picture's colours.
printf '[Config]\nSpeed=0\n' >"$INI"
start_wl_saver
[ "$(sway_tree | jq '[.. | objects | select(.name? == " Vantaline") | .inhibit_idle] | any')" = false ] ||
    fail "the saver inhibits idle"
wl_screenshot "$E2E_TMP/ring.png"
box=$(content_box "$E2E_TMP/ring.png")
IFS='x+' read -r w h x y <<<"$box"
echo "ring: $box"
# What the ring covers of a 640x480 screen, scaled to the output.
[ "$w" -ge $((470 * out_w / 640)) ] && [ "$w" -le $((500 * out_w / 640)) ] &&
    [ "$h" -ge $((435 * out_h / 480)) ] && [ "$h" -le $((465 * out_h / 480)) ] || fail "the ring covers $box"
[ $(((2 * x + w) / 2 - out_w / 2)) -ge -8 ] && [ $(((2 * x + w) / 2 - out_w / 2)) -le 8 ] &&
    [ $(((2 * y + h) / 2 - out_h / 2)) -ge -8 ] && [ $(((2 * y + h) / 2 - out_h / 2)) -le 8 ] ||
    fail "the ring is off centre: $box"
strange=$(comm -13 <(colours_565 "$picture") <(colours_565 "$E2E_TMP/ring.png") | wc -l)
[ "$strange" -le 4 ] || fail "$strange colours that are not the picture's"
[ "$(colours_565 "$E2E_TMP/ring.png" | wc -l)" -ge 40 ] || fail "too few of the picture's colours on the output"
upright=$(identify -format %# "$E2E_TMP/ring.png")
pointer_set 0 0
expect_program_ends "a move to the corner"

# At speed 64 every tick is a quarter turn: the screenshots show at most
# the four quarter-turn orientations, the upright one among them. Then a
# modifier alone, a key, ends it.
printf '[Config]\nSpeed=64\n' >"$INI"
# A screenshot takes about as long as a few ticks; random pauses of up to
# a whole turn (four ticks) keep the shots from falling on the same
# orientations each time, however long a shot takes on a busy machine.
start_wl_saver
: >"$E2E_TMP/signatures"
for i in $(seq 40); do
    wl_screenshot "$E2E_TMP/turn.png"
    identify -format '%#\n' "$E2E_TMP/turn.png" >>"$E2E_TMP/signatures"
    [ "$i" -ge 8 ] && grep -q "$upright" "$E2E_TMP/signatures" && break
    sleep "0.$(printf %03d $((RANDOM % 250)))"
done
expect_program_running "while turning"
signatures=$(sort "$E2E_TMP/signatures" | uniq -c)
count=$(echo "$signatures" | wc -l)
[ "$count" -ge 2 ] && [ "$count" -le 4 ] || fail "$count different pictures instead of the four quarter turns"
echo "$signatures" | grep -q "$upright" || fail "the upright picture was never shown"
keys Shift_L
expect_program_ends "Shift alone"

# The pointer rests on coordinate 0 of both axes, which takes no reference
# whenever the saver first sees it; a small move then takes it. Then the
# dead zone's edge: 30 stays, 31 ends, in the saver's own pixels.
rm -f "$INI"
start_wl_saver
expect_program_running "with the pointer resting"
pointer_move $((5 * step)) $((5 * step))
sleep 0.3
expect_program_running "after a move of 5 pixels"
pointer_move $((30 * step)) 0
sleep 0.3
expect_program_running "30 pixels from the reference"
pointer_move 0 $((30 * step))
sleep 0.3
expect_program_running "30 pixels on both axes"
pointer_move $((1 * step)) $((-30 * step))
expect_program_ends "31 pixels from the reference"

start_wl_saver
kill -TERM "$WL_PID"
expect_program_ends "SIGTERM"

[ -z "$(program_errors)" ] || fail "the saver reported: $(program_errors)"
echo PASS
