# Helpers for tests with several monitors on Xorg's dummy driver. Source it
# after lib.sh.
# shellcheck shell=bash
# The variables set here are for the scripts that source this file:
# shellcheck disable=SC2034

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
    [ "$(monitor_layout | wc -l)" -eq "$count" ] || fail "the test server has not $count monitors: $(monitor_layout)"
    xsetroot -solid red
}

# The geometry of one output in use (WxH+X+Y).
monitor_geometry() {
    monitor_layout | awk -v name="$1" '$1 == name { print $2 }'
}

# How many pixels of a monitor's part of a screenshot show the red desktop.
desktop_pixels() {
    local picture=$1 geometry=$2
    convert "$picture" -crop "$geometry" +repage -fill black +opaque red -fill white -opaque red \
        -format '%[fx:int(mean*w*h+0.5)]' info:
}

# The monitors that show any of the desktop in a screenshot, as
# "NAME (GEOMETRY): N pixels" lines; nothing when none does.
desktop_in_view() {
    local picture=$1 name geometry red
    while read -r name geometry; do
        red=$(desktop_pixels "$picture" "$geometry")
        [ "$red" -eq 0 ] || echo "$name ($geometry): $red pixels"
    done < <(monitor_layout)
}

# Fails unless no monitor shows any of the desktop in a screenshot.
expect_no_desktop() {
    local seen
    seen=$(desktop_in_view "$1")
    [ -z "$seen" ] || fail "the desktop shows ($2): $seen"
}

# Waits until a screenshot shows no desktop on any monitor, for at most the
# given seconds; keeps the last shot in the file given.
wait_for_no_desktop() {
    wait_until "$2" no_desktop_now "$1"
}
no_desktop_now() {
    screenshot "$1"
    [ -z "$(desktop_in_view "$1")" ]
}
