# Helpers for tests of the real program under X servers the test starts
# itself. Source it from a test script; everything started here is stopped
# when the script exits.
# shellcheck shell=bash

set -euo pipefail

E2E_PIDS=()
E2E_TMP=$(mktemp -d "${TMPDIR:-/tmp}/vantaline-e2e-XXXXXX")

e2e_cleanup() {
    local pid
    for pid in "${E2E_PIDS[@]}"; do
        kill "$pid" 2>/dev/null || true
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
    local i
    for i in $(seq 100); do
        [ -s "$numberfile" ] && break
        sleep 0.05
    done
    [ -s "$numberfile" ] || fail "Xvfb did not start: $(cat "$E2E_TMP/xvfb.log")"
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

# Waits until a visible window whose name matches appears; prints its id.
wait_for_window() {
    local name=$1 i id
    for i in $(seq 100); do
        id=$(xdotool search --onlyvisible --name "$name" 2>/dev/null | head -n 1 || true)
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
