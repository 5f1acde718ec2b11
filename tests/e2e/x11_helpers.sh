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

# The windows the tests set against the saver's are white.
OTHER_COLOUR='#FFFFFF'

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
