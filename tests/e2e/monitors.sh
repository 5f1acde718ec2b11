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

# The monitors that show any pixel of the given colour (the red desktop
# unless said) in a screenshot, as "NAME (GEOMETRY): N pixels" lines;
# nothing when none does.
desktop_in_view() {
    local picture=$1 colour=${2:-#FF0000} name geometry count
    while read -r name geometry; do
        count=$(colour_pixels "$picture" "$geometry" "$colour")
        [ "$count" -eq 0 ] || echo "$name ($geometry): $count pixels"
    done < <(monitor_layout)
}

# Fails unless no monitor shows any of the desktop in a screenshot, nor
# any pixel of the colour given third.
expect_no_desktop() {
    local seen
    seen=$(desktop_in_view "$1")
    [ -z "$seen" ] || fail "the desktop shows ($2): $seen"
    if [ -n "${3:-}" ]; then
        seen=$(desktop_in_view "$1" "$3")
        [ -z "$seen" ] || fail "another window shows ($2): $seen"
    fi
}

# Waits until a screenshot shows no desktop on any monitor, for at most the
# given seconds; keeps the last shot in the file given.
wait_for_no_desktop() {
    wait_until "$2" no_desktop_now "$1"
}
# Whether a screenshot now shows no pixel of the desktop's colour, or of the
# colour given second, on any monitor.
no_desktop_now() {
    screenshot "$1"
    [ -z "$(desktop_in_view "$1" "${2:-}")" ]
}
