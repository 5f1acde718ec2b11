# Helpers for tests of the real program in a Wayland session: a headless
# sway (or weston) that the test starts itself, on top of lib.sh. Source it
# after lib.sh; everything started here is stopped when the script exits.
#
# sway refuses to run as root. Run as root, the session, the program and
# the tools run under a user id that no account holds (setpriv), so the
# machine keeps no trace of the run once the test's directory is gone; the
# same id serves every test running at once, each in a runtime directory of
# its own, so that no socket of one test can meet another's. XWayland,
# though, lets in only clients of its own user, by name: a test that needs
# it (WL_ACCOUNT=1 before sourcing this) runs under an account of its own,
# which it removes when it ends. Run as any other user, everything runs as
# that user.
# shellcheck shell=bash

require sway swaymsg swaybg wayvnc grim jq setpriv

# The colour of the desktop, which the saver can never show.
WL_DESKTOP=0000FF

# The test account, if one was made, goes once everything is stopped.
E2E_CLEANUPS+=(wl_remove_account)

# A user id of no account, the same on every run on this machine.
wl_free_id() {
    local id
    for id in $(seq "${VANTALINE_TEST_UID:-61000}" 61999); do
        if ! getent passwd "$id" >/dev/null && ! getent group "$id" >/dev/null; then
            echo "$id"
            return 0
        fi
    done
    fail "no free user id from ${VANTALINE_TEST_UID:-61000} to 61999: set VANTALINE_TEST_UID to one no account holds"
}

# An account for this test alone, named for its process. Those of tests
# that were killed before they could remove theirs go first.
WL_ACCOUNT_MADE=""
wl_make_account() {
    local name
    for name in $(getent passwd | cut -d: -f1 | grep -E '^vantaline-e2e-[0-9]+$'); do
        kill -0 "${name#vantaline-e2e-}" 2>/dev/null || userdel --force "$name" 2>/dev/null || true
    done
    name=vantaline-e2e-$$
    # Other tests may be changing the account files at the same moment.
    wait_until 5 useradd --no-create-home --home-dir "$E2E_TMP/home" --shell /usr/sbin/nologin --user-group "$name" \
        2>"$E2E_TMP/useradd.err" || :
    id -u "$name" >/dev/null 2>&1 || fail "cannot make the test account $name: $(cat "$E2E_TMP/useradd.err")"
    WL_ACCOUNT_MADE=$name
    WL_UID=$(id -u "$name")
    WL_GID=$(id -g "$name")
}

wl_remove_account() {
    [ -n "$WL_ACCOUNT_MADE" ] || return 0
    wait_until 5 userdel --force "$WL_ACCOUNT_MADE" 2>/dev/null && return 0
    echo "the test account $WL_ACCOUNT_MADE could not be removed" >&2
}

if [ "$(id -u)" -eq 0 ]; then
    if [ "${WL_ACCOUNT:-0}" = 1 ]; then
        wl_make_account
    else
        WL_UID=$(wl_free_id)
        WL_GID=$WL_UID
    fi
    WL_RUN_AS=(setpriv --reuid="$WL_UID" --regid="$WL_GID" --clear-groups --)
else
    WL_UID=$(id -u)
    WL_GID=$(id -g)
    WL_RUN_AS=()
fi

# The test's directory belongs to the user: the home, the runtime
# directory, the configuration, the binary and whatever the tools write.
chown "$WL_UID:$WL_GID" "$E2E_TMP"
chmod 0711 "$E2E_TMP"
WL_HOME="$E2E_TMP/home"
install -d -m 0700 -o "$WL_UID" -g "$WL_GID" "$WL_HOME"
export XDG_RUNTIME_DIR="$E2E_TMP/runtime"
install -d -m 0700 -o "$WL_UID" -g "$WL_GID" "$XDG_RUNTIME_DIR"
WL_BIN="$E2E_TMP/bin"
install -d -m 0755 -o "$WL_UID" -g "$WL_GID" "$WL_BIN"

# The binary under test may sit in a tree the user cannot enter; a copy can
# be run as "vantaline", as a launcher would, with the dialog's module
# beside it, where the program looks first.
install -m 0755 "$(vantaline_binary)" "$WL_BIN/vantaline"
install -m 0644 "$(dirname "$(vantaline_binary)")/vantaline-dialog.so" "$WL_BIN/vantaline-dialog.so"
[ -n "${VNC_KEYS:-}" ] && install -m 0755 "$VNC_KEYS" "$WL_BIN/vnc_keys"

# The program's private configuration, which the user may write.
install -d -m 0700 -o "$WL_UID" -g "$WL_GID" "$E2E_TMP/config"
# shellcheck disable=SC2034 # for the scripts that source this
INI="$E2E_TMP/config/GALVENTRIS.INI"

# The sanitizers' options go into the user's environment, their suppression
# file to where the user can read it.
WL_SANITIZER_ENV=()
[ -n "${ASAN_OPTIONS:-}" ] && WL_SANITIZER_ENV+=(ASAN_OPTIONS="$ASAN_OPTIONS")
[ -n "${UBSAN_OPTIONS:-}" ] && WL_SANITIZER_ENV+=(UBSAN_OPTIONS="$UBSAN_OPTIONS")
if [ -n "${LSAN_OPTIONS:-}" ]; then
    lsan=$LSAN_OPTIONS
    if [[ $lsan =~ suppressions=([^:]*) ]]; then
        install -m 0644 "${BASH_REMATCH[1]}" "$E2E_TMP/lsan.supp"
        lsan=${lsan/"${BASH_REMATCH[0]}"/suppressions=$E2E_TMP/lsan.supp}
    fi
    WL_SANITIZER_ENV+=(LSAN_OPTIONS="$lsan")
fi

unset DISPLAY WAYLAND_DISPLAY SWAYSOCK
WL_X_DISPLAY=""

# The environment of everything run as the user, and nothing else of the
# caller's: the session's sockets (the case's session bus, which lib.sh
# started, and the system bus lib.sh names, among them), DISPLAY only with
# WL_X=1 in the environment of the call (XWayland's, as sway gives its own
# commands), and WL_EXTRA_ENV. Interrupts are not ignored, as they would be
# for a background job of a script.
wl_command() {
    WL_COMMAND=("${WL_RUN_AS[@]}" env -i --default-signal=INT HOME="$WL_HOME" USER=vantaline-test
                PATH="$WL_BIN:/usr/local/bin:/usr/bin:/bin" XDG_RUNTIME_DIR="$XDG_RUNTIME_DIR"
                XDG_CONFIG_HOME="$E2E_TMP/config" XDG_SESSION_TYPE=wayland LANG=C.UTF-8 "${WL_SANITIZER_ENV[@]}")
    [ -n "${WAYLAND_DISPLAY:-}" ] && WL_COMMAND+=(WAYLAND_DISPLAY="$WAYLAND_DISPLAY")
    [ -n "${SWAYSOCK:-}" ] && WL_COMMAND+=(SWAYSOCK="$SWAYSOCK")
    [ -n "${DBUS_SESSION_BUS_ADDRESS:-}" ] && WL_COMMAND+=(DBUS_SESSION_BUS_ADDRESS="$DBUS_SESSION_BUS_ADDRESS")
    [ -n "${DBUS_SYSTEM_BUS_ADDRESS:-}" ] && WL_COMMAND+=(DBUS_SYSTEM_BUS_ADDRESS="$DBUS_SYSTEM_BUS_ADDRESS")
    if [ "${WL_X:-0}" = 1 ]; then
        [ -n "$WL_X_DISPLAY" ] || fail "XWayland was not started"
        WL_COMMAND+=(DISPLAY="$WL_X_DISPLAY")
    fi
    local extra=()
    [ -n "${WL_EXTRA_ENV:-}" ] && read -r -a extra <<<"$WL_EXTRA_ENV"
    WL_COMMAND+=("${extra[@]}" "$@")
}

# Runs a command as the user, in the foreground.
as_user() {
    wl_command "$@"
    "${WL_COMMAND[@]}"
}

# Starts a command as the user in the background, its output in the given
# log, and sets SPAWNED to its process id. Each is a child of the script
# and is the command itself (setpriv and env replace themselves with it),
# which lib.sh's cleanup stops.
spawn_as_user() {
    local log=$1
    shift
    wl_command "$@"
    "${WL_COMMAND[@]}" >"$log" 2>&1 &
    SPAWNED=$!
    E2E_PIDS+=("$SPAWNED")
}

# The program under test runs as the user, as the copy in WL_BIN, with the
# session's environment and the test's mark (lib.sh's start_bare_saver and launch_dialog take
# their command line from here).
program_command() {
    wl_command "$E2E_MARK" vantaline "$@"
    # shellcheck disable=SC2034 # lib.sh runs it
    PROGRAM_COMMAND=("${WL_COMMAND[@]}")
}

# Starts the user's session bus, as a desktop session starts it before its
# compositor, and sets WL_BUS to its address. (The case's own bus, which
# lib.sh starts, lets in only the user that started it.) The bus checks
# its clients' accounts by name: a test that starts it sets WL_ACCOUNT=1.
start_user_bus() {
    spawn_as_user "$E2E_TMP/bus.out" dbus-daemon --session --nofork --nopidfile --print-address
    wait_until 10 test -s "$E2E_TMP/bus.out" || fail "the session bus did not start: $(cat "$E2E_TMP/bus.out")"
    WL_BUS=$(head -n 1 "$E2E_TMP/bus.out")
}
# Runs a command as the user, on the user's session bus.
on_bus() {
    WL_EXTRA_ENV="DBUS_SESSION_BUS_ADDRESS=$WL_BUS ${WL_EXTRA_ENV:-}" as_user "$@"
}

wl_socket_up() {
    local socket
    socket=$(cd "$XDG_RUNTIME_DIR" && find . -maxdepth 1 -name 'wayland-*' ! -name '*.lock' -type s | head -n 1)
    [ -n "$socket" ] || return 1
    WL_SOCKET=${socket#./}
}

sway_ipc_up() {
    WL_IPC=$(find "$XDG_RUNTIME_DIR" -maxdepth 1 -name "sway-ipc.*.$WL_SWAY_PID.sock" -type s | head -n 1)
    [ -n "$WL_IPC" ]
}

# Starts headless sway with WL_OUTPUTS outputs (1 unless said) of
# WL_OUTPUT_SIZE, side by side, a background of WL_DESKTOP on each, XWayland
# on demand, and the config lines in WL_SWAY_CONFIG; waits until every
# output shows the background. Then, unless WL_NO_INPUT=1, gives the seat a
# keyboard and a pointer through wayvnc. Exports WAYLAND_DISPLAY and
# SWAYSOCK.
WL_OUTPUT_SIZE=1280x960
start_sway() {
    local config="$E2E_TMP/sway.config" count=${WL_OUTPUTS:-1} i
    {
        for i in $(seq "$count"); do
            echo "output HEADLESS-$i resolution $WL_OUTPUT_SIZE position $(((i - 1) * ${WL_OUTPUT_SIZE%x*})) 0"
        done
        echo "output * bg #$WL_DESKTOP solid_color"
        echo "xwayland enable"
        echo "default_border none"
        echo "default_floating_border none"
        echo "focus_follows_mouse no"
        echo "${WL_SWAY_CONFIG:-}"
    } >"$config"
    chmod 0644 "$config"
    WL_EXTRA_ENV="WLR_BACKENDS=headless WLR_HEADLESS_OUTPUTS=$count WLR_RENDERER=pixman WLR_LIBINPUT_NO_DEVICES=1" \
        spawn_as_user "$E2E_TMP/sway.log" sway --config "$config"
    WL_SWAY_PID=$SPAWNED
    wait_until 10 wl_socket_up && wait_until 10 sway_ipc_up || fail "sway did not start: $(tail -n 20 "$E2E_TMP/sway.log")"
    export WAYLAND_DISPLAY=$WL_SOCKET SWAYSOCK=$WL_IPC
    wait_until 10 sway_outputs_are "$count" || fail "sway has not $count outputs: $(tail -n 20 "$E2E_TMP/sway.log")"
    wait_until 10 desktop_everywhere || fail "swaybg did not draw the desktop on every output"
    [ "${WL_NO_INPUT:-0}" = 1 ] || start_input
}

# Starts a second sway inside the first, whose outputs are windows of the
# first: closing such a window takes the output away, as unplugging a
# monitor does. WL_OUTPUTS outputs (2 unless said), side by side over the
# first's output, with the desktop's background. Points WAYLAND_DISPLAY and
# SWAYSOCK at the inner one and sets WL_OUTER_IPC to the outer one's.
start_nested_sway() {
    local config="$E2E_TMP/nested.config" count=${WL_OUTPUTS:-2} pid
    printf 'output * bg #%s solid_color\ndefault_border none\nfocus_follows_mouse no\n' "$WL_DESKTOP" >"$config"
    chmod 0644 "$config"
    # shellcheck disable=SC2034 # for the scripts that source this
    WL_OUTER_IPC=$SWAYSOCK
    WL_EXTRA_ENV="WLR_BACKENDS=wayland WLR_WL_OUTPUTS=$count WLR_RENDERER=pixman WLR_LIBINPUT_NO_DEVICES=1" \
        spawn_as_user "$E2E_TMP/nested.log" sway --config "$config"
    pid=$SPAWNED
    local outer=$WAYLAND_DISPLAY
    nested_up() {
        WL_SOCKET=$(cd "$XDG_RUNTIME_DIR" && find . -maxdepth 1 -name 'wayland-*' ! -name '*.lock' ! -name "$outer" -type s |
            head -n 1)
        WL_IPC=$(find "$XDG_RUNTIME_DIR" -maxdepth 1 -name "sway-ipc.*.$pid.sock" -type s | head -n 1)
        [ -n "$WL_SOCKET" ] && [ -n "$WL_IPC" ]
    }
    wait_until 10 nested_up || fail "the inner sway did not start: $(tail -n 20 "$E2E_TMP/nested.log")"
    export WAYLAND_DISPLAY=${WL_SOCKET#./} SWAYSOCK=$WL_IPC
    wait_until 10 sway_outputs_are "$count" || fail "the inner sway has not $count outputs"
    wait_until 10 desktop_everywhere || fail "swaybg did not draw the desktop on every inner output"
}

sway_outputs_are() {
    [ "$(as_user swaymsg -t get_outputs 2>/dev/null | jq '[.[] | select(.active)] | length')" = "$1" ]
}

# Every output shows the desktop all over (but for the edges' blend at a
# fractional scale).
desktop_everywhere() {
    local name
    wl_screenshot "$E2E_TMP/desktop.png" || return 1
    for name in $(output_names); do
        [ "$(desktop_pixels "$E2E_TMP/desktop.png" "$(output_geometry "$name")")" -ge $(($(output_area "$name") * 99 / 100)) ] ||
            return 1
    done
}

# A keyboard and a pointer for the seat, through wayvnc's virtual devices.
start_input() {
    spawn_as_user "$E2E_TMP/wayvnc.log" wayvnc --unix-socket "$XDG_RUNTIME_DIR/vnc"
    wait_until 10 seat_has_input || fail "wayvnc gave the seat no keyboard and pointer: $(tail -n 20 "$E2E_TMP/wayvnc.log")"
}

seat_has_input() {
    as_user swaymsg -t get_seats 2>/dev/null | jq -e '.[0].capabilities == 3' >/dev/null
}

# Starts XWayland (sway starts it for the first X client) and sets
# WL_X_DISPLAY to its display.
start_xwayland() {
    local file="$E2E_TMP/x-display"
    printf '#!/bin/sh\necho "$DISPLAY" >%s\n' "$file" >"$WL_BIN/tell-display"
    chmod 0755 "$WL_BIN/tell-display"
    as_user swaymsg exec "$WL_BIN/tell-display" >/dev/null
    wait_until 10 test -s "$file" || fail "sway has no XWayland display"
    WL_X_DISPLAY=$(cat "$file")
    # The first client makes sway start the server; wait until it answers.
    wait_until 20 x_answers || fail "XWayland did not start: $(tail -n 20 "$E2E_TMP/sway.log")"
}

x_answers() {
    WL_X=1 as_user xprop -root -display "$WL_X_DISPLAY" >/dev/null 2>&1
}

# The outputs, as sway sees them.
sway_outputs() {
    as_user swaymsg -t get_outputs
}
output_names() {
    sway_outputs | jq -r '.[] | select(.active) | .name'
}
# An output's place in the layout: "WxH+X+Y".
output_geometry() {
    sway_outputs | jq -r --arg name "$1" '.[] | select(.name == $name) | .rect | "\(.width)x\(.height)+\(.x)+\(.y)"'
}
output_area() {
    sway_outputs | jq -r --arg name "$1" '.[] | select(.name == $name) | .rect | .width * .height'
}
# Every active output with its place, one "NAME WxH+X+Y" a line, as
# lib.sh's monitor_layout gives X11's.
outputs_layout() {
    sway_outputs | jq -r '.[] | select(.active) | "\(.name) \(.rect.width)x\(.rect.height)+\(.rect.x)+\(.rect.y)"'
}
# An output's mode: "WxH".
output_mode() {
    sway_outputs | jq -r --arg name "$1" '.[] | select(.name == $name) | .current_mode | "\(.width)x\(.height)"'
}
focused_output() {
    sway_outputs | jq -r '.[] | select(.focused) | .name'
}

# The tree of windows as sway sees it, as JSON.
sway_tree() {
    as_user swaymsg -t get_tree
}

# The windows of a process, one a line: "output shell fullscreen WxH+X+Y",
# fullscreen 1 where the window fills its output. Only the windows on the
# workspace its output shows are listed: the others are not to be seen.
process_windows() {
    local visible
    visible=$(sway_outputs | jq -c '[.[] | select(.active) | .current_workspace]')
    sway_tree | jq -r --argjson pid "$1" --argjson visible "$visible" '.nodes[] | select(.type == "output") | .name as $output
        | .nodes[] | select(.type == "workspace" and (.name as $ws | $visible | index($ws)))
        | .. | objects | select(.pid? == $pid)
        | "\($output) \(.shell) \(.fullscreen_mode) \(.rect.width)x\(.rect.height)+\(.rect.x)+\(.rect.y)"'
}

# The first window with the given title of the given process, or of any:
# "shell x y width height" (shell is xdg_shell for a native client,
# xwayland otherwise), or nothing.
sway_window() {
    sway_tree | jq -r --arg title "$1" --argjson pid "${2:-null}" 'first(.. | objects
        | select(.name? == $title and .pid? != null and ($pid == null or .pid == $pid))
        | "\(.shell) \(.rect.x) \(.rect.y) \(.rect.width) \(.rect.height)") // empty'
}

# Whether a window of the given process has the keyboard focus.
process_focused() {
    [ "$(sway_tree | jq --argjson pid "$1" '[.. | objects | select(.pid? == $pid and .focused == true)] | length')" -gt 0 ]
}

# A screenshot of the whole layout, as PNG, one pixel a pixel of the
# layout whatever the outputs' scales.
wl_screenshot() {
    as_user grim -s 1 "$E2E_TMP/grim.png" 2>/dev/null && cp "$E2E_TMP/grim.png" "$1"
}

# A signature of what the given output shows; fails if the desktop shows
# there.
output_signature() {
    wl_screenshot "$E2E_TMP/signature.png" || return 1
    [ "$(desktop_pixels "$E2E_TMP/signature.png" "$(output_geometry "$1")")" = 0 ] || return 1
    convert "$E2E_TMP/signature.png" -crop "$(output_geometry "$1")" +repage -format '%#\n' info:
}

# Waits until the picture on the given output has changed twice, the
# desktop never showing through: the saver has drawn a frame after
# everything sent to it before this call, since the loop reads what came
# before each tick. Use it at a speed whose picture takes longer to come
# back than a shot takes, speed 6 (128 ticks, 7.7 s), say: at speed 64 the
# picture comes back every fourth tick, and shots a busy machine takes
# seconds apart see the same one a time in four.
frames_go_on() {
    local before now changes=0 deadline
    deadline=$(deadline_in 10)
    before=$(output_signature "$1") || { frames_stopped "the desktop shows on $1"; return 1; }
    while before_deadline "$deadline"; do
        now=$(output_signature "$1") || { frames_stopped "the desktop shows on $1 after $changes changes"; return 1; }
        if [ "$now" != "$before" ]; then
            changes=$((changes + 1))
            before=$now
            [ "$changes" -ge 2 ] && return 0
        fi
    done
    frames_stopped "$changes changes of the picture on $1 in 10 s"
    return 1
}
# Says on standard error why frames_go_on found the frames stopped.
frames_stopped() {
    echo "frames_go_on: $1; the windows: $(process_windows "${SAVER_PID:-0}" | tr '\n' ' ')" >&2
}

# Whether the given part (WxH+X+Y) of a picture is all black.
all_black() {
    [ "$(convert "$1" -crop "$2" +repage -alpha off -format '%[max]' info:)" = 0 ]
}

# How many pixels of the desktop's colour the given part (WxH+X+Y) of a
# picture shows.
desktop_pixels() {
    colour_pixels "$1" "$2" "#$WL_DESKTOP"
}

# Starts the saver and waits until it has shown a frame: its window fills the
# focused output (or WL_PICTURE_OUTPUT), native unless WL_X=1, and the ring
# is on that output. Sets SAVER_PID, and WL_PICTURE to the output's name.
start_wl_saver() {
    WL_PICTURE=${WL_PICTURE_OUTPUT:-$(focused_output)}
    start_bare_saver
    wait_for_ring "$WL_PICTURE"
}

# Waits until the saver's window fills the given output and the ring shows
# there.
wait_for_ring() {
    local output=$1
    wait_until 10 saver_fills "$output" ||
        fail "the saver does not fill $output: $(process_windows "$SAVER_PID") $(saver_errors)"
    wait_until 10 ring_on "$output" || fail "the ring did not appear on $output: $(saver_errors)"
}

# One full-screen window of the saver on each output.
covered_everywhere() {
    local name
    for name in $(output_names); do
        process_windows "$SAVER_PID" | grep -qx "$name xdg_shell 1 $(output_geometry "$name")" || return 1
    done
}

# The saver's window fills the output, natively unless WL_SHELL says
# xwayland.
saver_fills() {
    process_windows "$SAVER_PID" | grep -qx "$1 ${WL_SHELL:-xdg_shell} 1 $(output_geometry "$1")"
}

# The ring, about the right size, on the given output.
ring_on() {
    local w h
    wl_screenshot "$E2E_TMP/ring.png" || return 1
    convert "$E2E_TMP/ring.png" -crop "$(output_geometry "$1")" +repage "$E2E_TMP/ring-output.png"
    IFS='x+' read -r w h _ _ <<<"$(content_box "$E2E_TMP/ring-output.png")"
    [ "$w" -gt 100 ] && [ "$h" -gt 100 ]
}

# sway may draw its own cursor over the saver. A window that maps under a
# pointer standing still gets the pointer's focus only if it answers sway's
# full-screen configure in time; where the answer comes late (on a busy
# machine), sway sends it no enter until the pointer moves, and shows its
# cursor over it until then, which no client can hide, since a cursor is
# hidden with the serial of an enter. A case that looks at every pixel of
# the picture's output therefore parks the pointer over the black top left
# of that output before the saver starts (park_pointer), and once the saver
# shows moves it by a pixel, far inside the dead zone, and waits until the
# saver has hidden the cursor there (cursor_gone).
park_pointer() {
    local x y
    IFS='x+' read -r _ _ x y <<<"$(output_geometry "$1")"
    pointer_set $((x + 16)) $((y + 16))
}
cursor_gone() {
    local x y
    IFS='x+' read -r _ _ x y <<<"$(output_geometry "$1")"
    pointer_move 1 0
    wait_until 10 corner_black "$x" "$y" || fail "the cursor still shows over the saver on $1: $(saver_errors)"
}
corner_black() {
    wl_screenshot "$E2E_TMP/corner.png" && all_black "$E2E_TMP/corner.png" "48x48+$1+$2"
}

# Input through the seat, as the user's own devices would give it.
pointer_move() { as_user swaymsg -- seat seat0 cursor move "$1" "$2" >/dev/null; }
pointer_set() { as_user swaymsg -- seat seat0 cursor set "$1" "$2" >/dev/null; }
pointer_button() {
    as_user swaymsg -- seat seat0 cursor press "$1" >/dev/null
    as_user swaymsg -- seat seat0 cursor release "$1" >/dev/null
}
pointer_click() { pointer_button button1; }
# Keys go through wayvnc's keyboard (see vnc_keys.c): shift+Tab and the like.
keys() { as_user "$WL_BIN/vnc_keys" "$XDG_RUNTIME_DIR/vnc" "$@"; }
