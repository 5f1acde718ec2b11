# Helpers for tests of the real program in a Wayland session: a headless
# sway that the test starts itself, on top of lib.sh. Source it after
# lib.sh; everything started here is stopped when the script exits.
#
# sway refuses to run as root, so the session, the program and the tools run
# as an unprivileged user that is made on first use. Each test has its own
# runtime directory, so its Wayland socket, and the VNC socket that gives
# the seat its keyboard and pointer, cannot meet another test's.
# shellcheck shell=bash

WL_USER=${VANTALINE_TEST_USER:-vantaline-e2e}
# The headless output: twice the saver's 640x480 each way, so that the
# emulated mode is scaled and a pointer step of 2 output pixels is exactly
# one pixel of the mode.
WL_OUTPUT_SIZE=1280x960

# A user who is not root runs it all as themselves.
WL_RUN_AS=()
if [ "$(id -u)" -eq 0 ]; then
    if ! id -u "$WL_USER" >/dev/null 2>&1; then
        # Another test may make the same user at the same moment.
        useradd --create-home --shell /usr/sbin/nologin "$WL_USER" 2>/dev/null || id -u "$WL_USER" >/dev/null ||
            fail "cannot make the test user $WL_USER"
    fi
    WL_RUN_AS=(runuser -u "$WL_USER" --)
else
    WL_USER=$(id -un)
fi
WL_HOME=$(getent passwd "$WL_USER" | cut -d: -f6)

# The user owns the test's directory: it holds the runtime directory, the
# configuration, the binary and what the tools write. Root still reads it.
chown "$WL_USER:" "$E2E_TMP"
chmod 0711 "$E2E_TMP"
export XDG_RUNTIME_DIR="$E2E_TMP/runtime"
install -d -m 0700 -o "$WL_USER" "$XDG_RUNTIME_DIR"
WL_BIN="$E2E_TMP/bin"
install -d -m 0755 -o "$WL_USER" "$WL_BIN"

# The binary under test may sit in a tree the user cannot enter; a copy can
# be run as "vantaline", as a launcher would.
install -m 0755 "$(vantaline_binary)" "$WL_BIN/vantaline"
# The dialog's module goes beside it, where the program looks first.
install -m 0644 "$(dirname "$(vantaline_binary)")/vantaline-dialog.so" "$WL_BIN/vantaline-dialog.so"
install -m 0755 "${VNC_KEYS:?VNC_KEYS must name the key helper}" "$WL_BIN/vnc_keys"

# The program's private configuration, which the user may write.
install -d -m 0700 -o "$WL_USER" "$E2E_TMP/config"
INI="$E2E_TMP/config/GALVENTRIS.INI"

unset DISPLAY WAYLAND_DISPLAY SWAYSOCK
WL_X_DISPLAY=""

# Runs a command as the test user in the session, with a clean environment:
# native Wayland only, unless X is asked for with WL_X=1 in the
# environment of the call.
as_user() {
    local env=(HOME="$WL_HOME" USER="$WL_USER" PATH="$WL_BIN:/usr/local/bin:/usr/bin:/bin"
               XDG_RUNTIME_DIR="$XDG_RUNTIME_DIR" XDG_CONFIG_HOME="$E2E_TMP/config" XDG_SESSION_TYPE=wayland
               LANG=C.UTF-8)
    [ -n "${WAYLAND_DISPLAY:-}" ] && env+=(WAYLAND_DISPLAY="$WAYLAND_DISPLAY" SWAYSOCK="${SWAYSOCK:-}")
    if [ "${WL_X:-0}" = 1 ]; then
        [ -n "$WL_X_DISPLAY" ] || fail "XWayland was not started"
        env+=(DISPLAY="$WL_X_DISPLAY")
    fi
    local extra=()
    [ -n "${WL_EXTRA_ENV:-}" ] && read -r -a extra <<<"$WL_EXTRA_ENV"
    "${WL_RUN_AS[@]}" env -i "${env[@]}" "${extra[@]}" "$@"
}

# Processes started as the test user, by their own ids (not runuser's),
# stopped in the reverse order of their start when the script exits.
WL_PIDS=()
wl_cleanup() {
    local i pid
    for ((i = ${#WL_PIDS[@]} - 1; i >= 0; i--)); do
        pid=${WL_PIDS[i]}
        kill "$pid" 2>/dev/null || continue
        for _ in $(seq 40); do
            kill -0 "$pid" 2>/dev/null || break
            sleep 0.05
        done
        kill -KILL "$pid" 2>/dev/null || true
    done
    e2e_cleanup
}
trap wl_cleanup EXIT

# Starts a command as the test user in the background, its output in the
# given log; sets SPAWNED to its process id and SPAWNED_RUNNER to the
# runuser process whose exit status is the command's.
spawn_as_user() {
    local log=$1 pidfile="$E2E_TMP/pid.$RANDOM" i
    shift
    as_user sh -c 'echo $$ >"$0"; exec "$@"' "$pidfile" "$@" >"$log" 2>&1 &
    SPAWNED_RUNNER=$!
    for i in $(seq 200); do
        [ -s "$pidfile" ] && break
        sleep 0.02
    done
    [ -s "$pidfile" ] || fail "could not start $1 as $WL_USER"
    SPAWNED=$(cat "$pidfile")
    WL_PIDS+=("$SPAWNED")
}

# Starts headless sway with one output of WL_OUTPUT_SIZE and XWayland on
# demand, waits for its sockets, then gives the seat a keyboard and a
# pointer through wayvnc. Exports WAYLAND_DISPLAY and SWAYSOCK.
start_sway() {
    local config="$E2E_TMP/sway.config" i socket ipc
    cat >"$config" <<CONF
output HEADLESS-1 resolution $WL_OUTPUT_SIZE position 0 0
xwayland enable
default_border none
focus_follows_mouse no
default_floating_border none
CONF
    chmod 0644 "$config"
    WL_EXTRA_ENV="WLR_BACKENDS=headless WLR_RENDERER=pixman WLR_LIBINPUT_NO_DEVICES=1" \
        spawn_as_user "$E2E_TMP/sway.log" sway --config "$config"
    WL_SWAY_PID=$SPAWNED
    for i in $(seq 200); do
        socket=$(cd "$XDG_RUNTIME_DIR" && ls -d wayland-* 2>/dev/null | grep -v '\.lock$' | head -n 1 || true)
        ipc=$(ls "$XDG_RUNTIME_DIR"/sway-ipc.*."$WL_SWAY_PID".sock 2>/dev/null | head -n 1 || true)
        [ -n "$socket" ] && [ -S "$XDG_RUNTIME_DIR/$socket" ] && [ -n "$ipc" ] && break
        socket=""
        sleep 0.05
    done
    [ -n "$socket" ] || fail "sway did not start: $(tail -n 20 "$E2E_TMP/sway.log")"
    export WAYLAND_DISPLAY=$socket SWAYSOCK=$ipc
    for i in $(seq 100); do
        as_user swaymsg -t get_outputs >/dev/null 2>&1 && break
        sleep 0.05
    done
    as_user swaymsg -t get_outputs 2>/dev/null | grep -q '"current_mode"' ||
        fail "sway answers no IPC: $(tail -n 20 "$E2E_TMP/sway.log")"

    spawn_as_user "$E2E_TMP/wayvnc.log" wayvnc --unix-socket "$XDG_RUNTIME_DIR/vnc"
    for i in $(seq 200); do
        as_user swaymsg -t get_seats 2>/dev/null | jq -e '.[0].capabilities == 3' >/dev/null && return 0
        sleep 0.05
    done
    fail "wayvnc gave the seat no keyboard and pointer: $(tail -n 20 "$E2E_TMP/wayvnc.log")"
}

# Starts XWayland (sway starts it for the first X client) and sets
# WL_X_DISPLAY to its display.
start_xwayland() {
    local file="$E2E_TMP/x-display" i
    as_user swaymsg exec "echo \$DISPLAY >$file" >/dev/null
    for i in $(seq 100); do
        [ -s "$file" ] && break
        sleep 0.05
    done
    WL_X_DISPLAY=$(cat "$file" 2>/dev/null || true)
    [ -n "$WL_X_DISPLAY" ] || fail "sway has no XWayland display"
    # The first client makes sway start the server; wait until it answers.
    for i in $(seq 200); do
        WL_X=1 as_user xprop -root -display "$WL_X_DISPLAY" >/dev/null 2>&1 && return 0
        sleep 0.05
    done
    fail "XWayland did not start: $(tail -n 20 "$E2E_TMP/sway.log")"
}

# The tree of windows as sway sees it, as JSON.
sway_tree() {
    as_user swaymsg -t get_tree
}

# The first window with the given title: "shell x y width height" (shell is
# xdg_shell for a native client, xwayland otherwise), or nothing.
sway_window() {
    sway_tree | jq -r --arg title "$1" 'first(.. | objects | select(.name? == $title and .pid? != null)
        | "\(.shell) \(.rect.x) \(.rect.y) \(.rect.width) \(.rect.height)") // empty'
}

# Waits until a window with the given title is mapped; prints what
# sway_window prints.
wait_for_sway_window() {
    local title=$1 i found
    for i in $(seq 200); do
        found=$(sway_window "$title")
        if [ -n "$found" ]; then
            echo "$found"
            return 0
        fi
        sleep 0.05
    done
    return 1
}

# Starts the program as the test user in the background with the given
# arguments and sets WL_PID to its process id (the program's own, not
# runuser's) and WL_RUNNER to the process whose status is the program's.
# WL_X=1 runs it on XWayland.
launch_program() {
    spawn_as_user "$E2E_TMP/program.err" "$@"
    WL_PID=$SPAWNED
    WL_RUNNER=$SPAWNED_RUNNER
}

program_errors() {
    cat "$E2E_TMP/program.err" 2>/dev/null || true
}

# Starts the saver and waits until sway maps its window and a few frames
# have been drawn; fails unless it is full screen on the expected shell
# (xdg_shell natively, xwayland with WL_X=1).
start_wl_saver() {
    local shell=xdg_shell got x y w h i
    [ "${WL_X:-0}" = 1 ] && shell=xwayland
    launch_program vantaline /S
    wait_for_sway_window " Vantaline" >/dev/null || fail "the saver window did not appear: $(program_errors)"
    # The window appears, then goes full screen.
    for i in $(seq 50); do
        read -r got x y w h <<<"$(sway_window " Vantaline")"
        [ "$x $y ${w}x$h" = "0 0 $WL_OUTPUT_SIZE" ] && break
        sleep 0.1
    done
    [ "$got" = "$shell" ] || fail "the saver runs through $got, not $shell"
    [ "$x $y ${w}x$h" = "0 0 $WL_OUTPUT_SIZE" ] || fail "the saver window is at $x,$y ${w}x$h, not over the output"
    sleep 0.5
}

# The program's end: fails unless it ends within a few seconds with status 0.
expect_program_ends() {
    wait_exit "$WL_RUNNER" 3 || fail "the program is still running: $*"
    [ "$EXIT_STATUS" -eq 0 ] || fail "the program ended with status $EXIT_STATUS: $*: $(program_errors)"
}

expect_program_running() {
    kill -0 "$WL_PID" 2>/dev/null && [ "$(ps -o stat= -p "$WL_PID")" != Z ] || fail "the program ended: $*: $(program_errors)"
}

# Input through the seat, as the user's own devices would give it.
pointer_move() { as_user swaymsg -- seat seat0 cursor move "$1" "$2" >/dev/null; }
pointer_set() { as_user swaymsg -- seat seat0 cursor set "$1" "$2" >/dev/null; }
pointer_click() {
    as_user swaymsg -- seat seat0 cursor press button1 >/dev/null
    as_user swaymsg -- seat seat0 cursor release button1 >/dev/null
}
# Keys go through wayvnc's keyboard (see vnc_keys.c): shift+Tab and the like.
keys() { as_user "$WL_BIN/vnc_keys" "$XDG_RUNTIME_DIR/vnc" "$@"; }

# A screenshot of the whole output, as PNG.
wl_screenshot() {
    as_user grim "$E2E_TMP/grim.png" && cp "$E2E_TMP/grim.png" "$1"
}
