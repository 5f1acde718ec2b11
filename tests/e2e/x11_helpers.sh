# Helpers for the tests of the X11 back-end seen from outside: its windows,
# its grabs and its frames. Source it after lib.sh (and monitors.sh where
# there are several monitors).
# shellcheck shell=bash

probe=${X11_PROBE:?X11_PROBE must name the X11 probe}

# A private runtime directory, where the saver records the desktop.
use_temp_runtime() {
    export XDG_RUNTIME_DIR="$E2E_TMP/runtime"
    install -d -m 0700 "$XDG_RUNTIME_DIR"
}

# The id of the saver's own window (named " Vantaline", with its blank).
saver_window_id() {
    xdotool search --name '^ Vantaline$' 2>/dev/null | head -n 1
}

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
        convert "$picture" -crop "$geometry" +repage -fill black +opaque white -fill white -opaque white \
            -format '%[fx:int(mean*w*h+0.5)]' info:
    else
        convert "$picture" -fill black +opaque white -fill white -opaque white -format '%[fx:int(mean*w*h+0.5)]' info:
    fi
}

# Fails unless no monitor of a screenshot shows any of the white windows
# set against the saver (monitors.sh's monitor_layout names the monitors:
# the screen beyond them is seen by no one).
expect_no_white() {
    local picture=$1 name geometry white
    while read -r name geometry; do
        white=$(white_pixels "$picture" "$geometry")
        [ "$white" -eq 0 ] || fail "$name ($geometry) shows $white pixels of another window: $2"
    done < <(monitor_layout)
}

# This test's own processes (those with its configuration directory in
# their environment) whose command name holds the word given.
own_processes_named() {
    local word=$1 pid comm
    while read -r pid comm; do
        case $comm in *"$word"*) ;; *) continue ;; esac
        { tr '\0' '\n' <"/proc/$pid/environ"; } 2>/dev/null | grep -qxF "XDG_CONFIG_HOME=$XDG_CONFIG_HOME" && echo "$pid"
    done < <(ps -eo pid=,comm=)
    return 0
}

# Fails unless another client can grab the keyboard at once.
expect_keyboard_free() {
    local outcome
    outcome=$("$probe" grab) || fail "another client cannot grab the keyboard after $1: $outcome"
}

# Fails unless the keyboard is grabbed by someone (the saver).
expect_keyboard_held() {
    local outcome
    if outcome=$("$probe" grab); then
        fail "the keyboard was free for another client: $1"
    fi
    [ "$outcome" = already-grabbed ] || fail "grabbing the keyboard gave $outcome: $1"
}
