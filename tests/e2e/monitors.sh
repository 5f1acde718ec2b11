# Helpers for tests with several monitors on Xorg's dummy driver. Source it
# after lib.sh.
# shellcheck shell=bash

# Starts Xorg's dummy driver with the monitors DUMMY0 to DUMMY<count-1>,
# each 1024x768 (800x600 and 640x480 also listed), side by side from left
# to right, and paints the desktop red so that a screenshot shows wherever
# the desktop is still in view.
start_monitors() {
    local count=$1 i
    start_xorg_dummy 1024x768 800x600 640x480
    for i in $(seq 1 $((count - 1))); do
        plug_monitor "DUMMY$i" --right-of "DUMMY$((i - 1))"
    done
    xsetroot -solid red
}

# Turns on another output of the dummy driver at 1024x768, placed by the
# xrandr options given (say --right-of DUMMY1).
plug_monitor() {
    local output=$1
    shift
    xrandr --addmode "$output" 1024x768 2>/dev/null || true
    xrandr --output "$output" --mode 1024x768 "$@"
    # The driver reports the output connected only once it has been asked.
    xrandr >/dev/null
}

# Every output in use with its geometry, one "NAME WxH+X+Y" a line, sorted.
monitor_layout() {
    xrandr --current | sed -n 's/^\([A-Z0-9-]*\) connected \(primary \)\{0,1\}\([0-9]*x[0-9]*+[0-9]*+[0-9]*\).*/\1 \3/p' | sort
}

# The geometry of one output in use (WxH+X+Y).
monitor_geometry() {
    monitor_layout | awk -v name="$1" '$1 == name { print $2 }'
}

# Saves the whole desktop, every monitor, as a PNG.
desktop_screenshot() {
    xwd -root -silent >"$E2E_TMP/desktop.xwd"
    convert "xwd:$E2E_TMP/desktop.xwd" "$1"
}

# How many pixels of a monitor's part of a screenshot show the red desktop.
desktop_pixels() {
    local picture=$1 geometry=$2
    convert "$picture" -crop "$geometry" +repage -fill black +opaque red -fill white -opaque red \
        -format '%[fx:int(mean*w*h+0.5)]' info:
}

# Fails unless no monitor shows any of the desktop in a screenshot.
expect_no_desktop() {
    local picture=$1 line name geometry red
    while read -r name geometry; do
        red=$(desktop_pixels "$picture" "$geometry")
        [ "$red" -eq 0 ] || fail "$name ($geometry) shows $red pixels of the desktop: $2"
    done < <(monitor_layout)
}

# Fails unless a monitor's part of a screenshot holds the ring as the saver
# draws it on 640x480: about 492x457 pixels, centred.
expect_ring_on() {
    local picture=$1 geometry=$2 crop="$E2E_TMP/ring.png" w h x y
    convert "$picture" -crop "$geometry" +repage "$crop"
    IFS='x+' read -r w h x y <<<"$(content_box "$crop")"
    [ "$w" -ge 470 ] && [ "$w" -le 500 ] && [ "$h" -ge 435 ] && [ "$h" -le 465 ] \
        && [ $(((2 * x + w) / 2 - 320)) -ge -4 ] && [ $(((2 * x + w) / 2 - 320)) -le 4 ] \
        && [ $(((2 * y + h) / 2 - 240)) -ge -4 ] && [ $(((2 * y + h) / 2 - 240)) -le 4 ] \
        || fail "no ring on the monitor at $geometry: $w x $h at $x,$y"
}

# The id of the saver's own window.
saver_window() {
    xdotool search --name ' Vantaline' | head -n 1
}
