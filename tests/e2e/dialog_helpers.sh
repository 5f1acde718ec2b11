# Helpers for the tests of the speed dialog, on top of lib.sh. Source it
# after lib.sh.
# shellcheck shell=bash
# The variables set here are for the scripts that source this file:
# shellcheck disable=SC2034

# Starts Xvfb and the window manager, and gives the program a private
# configuration and runtime directory. Sets INI to the settings file's path.
start_dialog_session() {
    start_xvfb "${1:-640x480x16}"
    start_wm
    use_temp_config
}

# Starts the program with the given arguments and waits for its dialog to be
# visible and focused. Sets DIALOG_PID, DIALOG_WINDOW and DIALOG_ERR (its
# standard error).
start_dialog() {
    launch_dialog "$@"
    DIALOG_WINDOW=$(wait_for_window '^ Vantaline$') || fail "the dialog did not appear (args: $*): $(cat "$DIALOG_ERR")"
    xdotool windowfocus --sync "$DIALOG_WINDOW"
}

# Starts the program with the given arguments as the session runs it (see
# program_command) without waiting for anything; sets DIALOG_PID and
# DIALOG_ERR.
launch_dialog() {
    DIALOG_ERR="$E2E_TMP/stderr.$RANDOM"
    program_command "$@"
    "${PROGRAM_COMMAND[@]}" 2>"$DIALOG_ERR" &
    DIALOG_PID=$!
    E2E_PIDS+=("$DIALOG_PID")
}

# Presses keys in the focused window, one after another.
press() {
    xdotool key --delay 40 "$@"
}

# Where the dialog's client area is on the screen: "left top". xdotool's own
# geometry counts the window manager's frame in once too often.
client_origin() {
    xwininfo -id "$DIALOG_WINDOW" | awk '/Absolute upper-left X/ { x = $NF } /Absolute upper-left Y/ { y = $NF } END { print x, y }'
}

# Moves the pointer to a point given relative to the dialog's client area
# and runs the rest of the xdotool command there (say: click 1). (lib.sh's
# pointer_at only looks where the pointer is.)
move_in_dialog() {
    local left top x=$1 y=$2
    shift 2
    read -r left top < <(client_origin)
    # Without --sync: it waits for a movement, and there is none when the
    # pointer is already there. The server keeps the move before the click.
    xdotool mousemove $((left + x)) $((top + y)) "$@"
}

click_at() { move_in_dialog "$1" "$2" click 1; }
double_click_at() { move_in_dialog "$1" "$2" click --repeat 2 --delay 80 1; }
middle_click_at() { move_in_dialog "$1" "$2" click 2; }
# Holds the left button down at a point of the client area for a while.
hold_at() { move_in_dialog "$1" "$2" mousedown 1 sleep "$3" mouseup 1; }

# The dialog's controls, by the centre of each in the client area.
click_ok() { click_at 213 30; }
click_close() { click_at 213 70; }

# Fails unless the program ends at once with status 0.
expect_dialog_ends() {
    expect_ends "$DIALOG_PID" "$*" 5 "$DIALOG_ERR"
}

# Fails unless it ends at once with status 1, as it does after a failure.
expect_dialog_fails() {
    expect_ends "$DIALOG_PID" "$*" 5 "$DIALOG_ERR" 1
}

expect_dialog_running() {
    expect_running "$DIALOG_PID" "$*; it wrote: $(cat "$DIALOG_ERR")"
}

expect_no_dialog_errors() {
    [ ! -s "$DIALOG_ERR" ] || fail "the program wrote on standard error: $(cat "$DIALOG_ERR")"
}

# Waits for a visible window of the program other than the dialog, such as
# an error box; prints its id.
wait_for_other_window() {
    wait_for_window Vantaline "$DIALOG_WINDOW"
}
