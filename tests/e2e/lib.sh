# Helpers for tests of the real program under X servers the test starts
# itself. Source it from a test script; everything started here is stopped
# when the script exits.
# shellcheck shell=bash

set -euo pipefail

E2E_PIDS=()
E2E_TMP=$(mktemp -d "${TMPDIR:-/tmp}/vantaline-e2e-XXXXXX")

e2e_cleanup() {
    local pid
    # Only what is still a child of this script: a process that ended and
    # was reaped may have left its pid to someone else's.
    for pid in "${E2E_PIDS[@]}"; do
        [ "$(ps -o ppid= -p "$pid" 2>/dev/null | tr -d ' ')" = $$ ] && kill "$pid" 2>/dev/null || true
    done
    for pid in "${E2E_PIDS[@]}"; do
        wait "$pid" 2>/dev/null || true
    done
    rm -rf "$E2E_TMP"
}
trap e2e_cleanup EXIT

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# The binary under test: $VANTALINE, or the one in the build tree given as
# the first argument of the test script.
vantaline_binary() {
    echo "${VANTALINE:?VANTALINE must name the binary under test}"
}

# A private, empty configuration directory for the program; sets INI to the
# settings file's path. Call it directly, not in $(...), or the export is
# lost and the program would use the real configuration.
use_temp_config() {
    export XDG_CONFIG_HOME="$E2E_TMP/config"
    mkdir -p "$XDG_CONFIG_HOME"
    INI="$XDG_CONFIG_HOME/GALVENTRIS.INI"
}

# Starts Xvfb with one screen of the given geometry (say 640x480x16) on a free
# display number and exports DISPLAY.
start_xvfb() {
    local geometry=$1 numberfile="$E2E_TMP/display.$RANDOM"
    : >"$numberfile"
    Xvfb -displayfd 3 -screen 0 "$geometry" -nolisten tcp -noreset 3>"$numberfile" 2>"$E2E_TMP/xvfb.log" &
    E2E_PIDS+=($!)
    use_display_from "$numberfile" "$E2E_TMP/xvfb.log"
}

# Waits until an X server started with -displayfd has written its display
# number into the file, then exports DISPLAY; fails with the server's log.
use_display_from() {
    local numberfile=$1 log=$2 i
    for i in $(seq 100); do
        [ -s "$numberfile" ] && break
        sleep 0.05
    done
    [ -s "$numberfile" ] || fail "the X server did not start: $(tail -n 20 "$log")"
    export DISPLAY=":$(head -n 1 "$numberfile")"
    unset WAYLAND_DISPLAY
}

# Starts matchbox-window-manager (title bars with only a close box) and waits
# until it manages the screen.
start_wm() {
    matchbox-window-manager -use_titlebar yes -use_cursor yes >/dev/null 2>&1 &
    E2E_PIDS+=($!)
    local i
    for i in $(seq 100); do
        xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && return 0
        sleep 0.05
    done
    fail "the window manager did not start"
}

# Waits until a visible window whose name matches appears, other than the
# window given second if any; prints its id.
wait_for_window() {
    local name=$1 except=${2:-none} i id
    for i in $(seq 100); do
        id=$(xdotool search --onlyvisible --name "$name" 2>/dev/null | grep -vx "$except" | head -n 1 || true)
        if [ -n "$id" ]; then
            echo "$id"
            return 0
        fi
        sleep 0.05
    done
    return 1
}

# Saves a picture of the whole screen.
screenshot() {
    import -window root "$1"
}

# Waits for a child process of this script to end within a number of
# seconds and sets EXIT_STATUS to its exit status; returns 1 if it is still
# running then. Call it directly, not in $(...): a subshell cannot wait for
# its parent's children.
wait_exit() {
    local pid=$1 seconds=${2:-5} i
    for i in $(seq $((seconds * 20))); do
        if ! kill -0 "$pid" 2>/dev/null || [ "$(ps -o stat= -p "$pid" 2>/dev/null)" = Z ]; then
            EXIT_STATUS=0
            wait "$pid" || EXIT_STATUS=$?
            return 0
        fi
        sleep 0.05
    done
    return 1
}

# Starts the saver (vantaline /S) in the background, sets SAVER_PID, and
# waits until its window is mapped and a few frames have been drawn.
# Background jobs of a script start with SIGINT ignored, as a terminal's
# Ctrl+C would never reach them; the saver gets the default back, as it
# would have when started in the foreground.
start_saver() {
    launch_saver "$@"
    sleep 0.4
}

# The same without waiting for frames: returns as soon as the window is up.
launch_saver() {
    env --default-signal=INT "$(vantaline_binary)" /S "$@" 2>"$E2E_TMP/saver.err" &
    SAVER_PID=$!
    E2E_PIDS+=("$SAVER_PID")
    wait_for_window Vantaline >/dev/null || fail "the saver window did not appear"
}

# What the saver wrote on standard error.
saver_errors() {
    cat "$E2E_TMP/saver.err" 2>/dev/null || true
}

# Fails unless the saver is still running.
expect_saver_running() {
    kill -0 "$SAVER_PID" 2>/dev/null && [ "$(ps -o stat= -p "$SAVER_PID")" != Z ] || fail "the saver ended: $*"
}

# Fails unless the saver ends within a few seconds with status 0, showing
# what it wrote (a sanitizer's report, say) if not.
expect_saver_ends() {
    wait_exit "$SAVER_PID" 3 || fail "the saver is still running: $*"
    [ "$EXIT_STATUS" -eq 0 ] || fail "the saver ended with status $EXIT_STATUS: $*; it wrote: $(saver_errors)"
}

# Starts Xorg with the dummy video driver on a free display, offering exactly
# the given modes (say 1024x768 800x600 640x480); the first is the desktop's.
# Every mode runs at 50 Hz so that none of the driver's built-in modes fits
# the sync range and sneaks into the list. Exports DISPLAY.
start_xorg_dummy() {
    local config="$E2E_TMP/xorg.$RANDOM.conf" numberfile="$E2E_TMP/xorg-display.$RANDOM" mode modelines="" names=""
    for mode in "$@"; do
        local w=${mode%x*} h=${mode#*x}
        local htotal=$((w + 160)) vtotal=$((h + 30))
        local khz=$((htotal * vtotal * 50 / 1000))
        modelines+="    Modeline \"$mode\" $((khz / 1000)).$(printf %03d $((khz % 1000))) $w $((w + 16)) $((w + 80)) $htotal"
        modelines+=" $h $((h + 3)) $((h + 7)) $vtotal -hsync +vsync"$'\n'
        names+=" \"$mode\""
    done
    cat >"$config" <<CONF
Section "ServerFlags"
    Option "AutoAddDevices" "false"
    Option "AutoEnableDevices" "false"
EndSection
Section "Device"
    Identifier "dummy"
    Driver "dummy"
    VideoRam 65536
EndSection
Section "Monitor"
    Identifier "monitor"
    HorizSync 5.0-200.0
    VertRefresh 49.5-50.5
$modelines
EndSection
Section "Screen"
    Identifier "screen"
    Device "dummy"
    Monitor "monitor"
    DefaultDepth 24
    SubSection "Display"
        Depth 24
        Modes $names
    EndSubSection
EndSection
CONF
    : >"$numberfile"
    Xorg -noreset -nolisten tcp -config "$config" -logfile "$E2E_TMP/xorg.$RANDOM.log" -displayfd 3 \
        3>"$numberfile" >"$E2E_TMP/xorg.out" 2>&1 &
    E2E_PIDS+=($!)
    use_display_from "$numberfile" "$E2E_TMP/xorg.out"
}

# The screen's current mode, as xrandr reports it (say 640x480).
current_mode() {
    xrandr --current 2>/dev/null | sed -n 's/.*current \([0-9]*\) x \([0-9]*\).*/\1x\2/p'
}

# The bounding box of everything not black in a picture: "WxH+X+Y".
content_box() {
    convert "$1" -bordercolor black -border 1 -format '%@' info: | awk -F'[x+]' '{ printf "%dx%d+%d+%d\n", $1, $2, $3 - 1, $4 - 1 }'
}

# The colours of a picture other than black, each reduced to the 5-6-5 bits
# a 16-bit display keeps, one "r g b" a line, sorted and unique.
colours_565() {
    convert "$1" -depth 8 -format %c histogram:info:- \
        | sed -n 's/^ *[0-9]*: *( *\([0-9]*\), *\([0-9]*\), *\([0-9]*\).*/\1 \2 \3/p' \
        | awk '{ r = int($1 / 8); g = int($2 / 4); b = int($3 / 8); if (r || g || b) print r, g, b }' | sort -u
}

# The id of the error message box the saver shows (titled "Vantaline",
# without the leading blank of the saver window), if any.
message_box() {
    xwininfo -root -tree | awk '/"Vantaline": \(/ { print $1; exit }'
}

# Waits up to the given seconds (3 unless said) for that error message box
# and prints its id; returns 1 if none appeared.
wait_for_message_box() {
    local seconds=${1:-3} i box
    for i in $(seq $((seconds * 20))); do
        box=$(message_box)
        if [ -n "$box" ]; then
            echo "$box"
            return 0
        fi
        sleep 0.05
    done
    return 1
}
