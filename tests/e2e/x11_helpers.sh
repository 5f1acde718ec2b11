# Helpers for the tests of the X11 back-end seen from outside: its windows,
# its grabs and its frames, through the probe x11_probe. Source it after
# lib.sh (and monitors.sh where there are several monitors).
# shellcheck shell=bash
# The variables set here are for the scripts that source this file:
# shellcheck disable=SC2034
require_probe x11_probe

# A window's place on the screen, as WxH+X+Y.
window_geometry() {
    xwininfo -id "$1" | awk '/Absolute upper-left X/ { x = $NF } /Absolute upper-left Y/ { y = $NF }
        /^ *Width:/ { w = $NF } /^ *Height:/ { h = $NF } END { printf "%dx%d+%d+%d\n", w, h, x, y }'
}

# How many pixels of a picture (all of it, or the part given as WxH+X+Y)
# are white: the windows the tests set against the saver's are white.
white_pixels() {
    local picture=$1 geometry=${2:-}
    if [ -n "$geometry" ]; then
        convert "$picture" -crop "$geometry" +repage "$E2E_TMP/white-crop.png"
        picture="$E2E_TMP/white-crop.png"
    fi
    convert "$picture" -fill black +opaque white -fill white -opaque white -format '%[fx:int(mean*w*h+0.5)]' info:
}

# Fails unless no monitor of a screenshot shows any of the white windows
# set against the saver (the screen beyond the monitors is seen by no one).
expect_no_white() {
    local picture=$1 name geometry white
    while read -r name geometry; do
        white=$(white_pixels "$picture" "$geometry")
        [ "$white" -eq 0 ] || fail "$name ($geometry) shows $white pixels of another window: $2"
    done < <(monitor_layout)
}

# Maps an ordinary white window of another client at the given place and
# sets OTHER_WINDOW to it.
start_other_window() {
    x11_probe window "$@" other >/dev/null &
    E2E_PIDS+=($!)
    OTHER_WINDOW=$(wait_for_window '^other$') || fail "the other window did not appear"
}

# Fails unless another client can grab the keyboard at once.
expect_keyboard_free() {
    local outcome
    outcome=$(x11_probe grab) || fail "another client cannot grab the keyboard after $1: $outcome"
}

# Fails unless the keyboard is grabbed by someone (the saver).
expect_keyboard_held() {
    local outcome
    if outcome=$(x11_probe grab); then
        fail "the keyboard was free for another client: $1"
    fi
    [ "$outcome" = already-grabbed ] || fail "grabbing the keyboard gave $outcome: $1"
}
keyboard_held() {
    local outcome
    ! outcome=$(x11_probe grab) && [ "$outcome" = already-grabbed ]
}
