#!/usr/bin/env bash
# The saver in a Wayland session (headless sway), one behaviour a run:
#   wayland_saver.sh CASE
# Each case starts its own compositor; the cases are the functions below.
# What the saver does as on X11 (keys, end signals, buttons, the dead zone,
# the close request, the covers and the mode error) is in saver_shared.sh.
source "$(dirname "$0")/lib.sh"
# XWayland lets in only an account's own clients.
case ${1:-} in native_without_gl | xwayland_fallback) export WL_ACCOUNT=1 ;; esac
source "$(dirname "$0")/wayland.sh"

# With XWayland's DISPLAY in its environment, as sway gives it to every
# command, the saver still runs natively, without GL and without an X
# window, and holds no idle inhibitor.
case_native_without_gl() {
    start_sway
    start_xwayland
    store_speed 6
    WL_X=1 start_wl_saver
    if grep -E 'libEGL|libGL' "/proc/$SAVER_PID/maps"; then
        fail "the saver maps GL"
    fi
    WL_X=1 as_user xwininfo -root -tree -display "$WL_X_DISPLAY" >"$E2E_TMP/x-windows" ||
        fail "XWayland lists no windows"
    if grep -i vantaline "$E2E_TMP/x-windows"; then
        fail "the saver has a window on XWayland"
    fi
    [ "$(sway_tree | jq --argjson pid "$SAVER_PID" '[.. | objects | select(.pid? == $pid) | .inhibit_idle] | any')" = false ] ||
        fail "the saver inhibits idle"
    kill -TERM "$SAVER_PID"
    expect_saver_ends "SIGTERM" 10
    expect_no_saver_errors
}

# Before shot n of a series at speed 64, where the picture comes back every
# fourth tick: waits 0, 1, 2 or 3 of the saver's ticks (60 ms), in turn.
# grim's shot waits for the compositor's next frame, so a series of shots
# keeps in step with the saver's frames, and one whose round takes about
# four ticks (a busy machine, a scaled output) would see the same picture
# every time.
out_of_step() {
    sleep "$(awk -v n="$1" 'BEGIN { printf "%.2f", (n % 4) * 0.06 }')"
}

# At speed 64 every tick is a quarter turn: the output shows at most the four
# quarter-turn orientations of the upright picture, and the upright one
# among them. The pictures are told apart by every pixel, so sway's cursor
# must be gone from them (see cursor_gone). Screenshots come as fast as the
# machine allows, each out of step with the one before (see out_of_step): a
# busy machine takes fewer of them by the deadline, never a longer wait.
case_quarter_turns() {
    local deadline
    start_sway
    park_pointer "$(focused_output)"
    store_speed 0
    start_wl_saver
    cursor_gone "$WL_PICTURE"
    upright=$(output_signature "$WL_PICTURE") || fail "no upright picture"
    kill -TERM "$SAVER_PID"
    expect_saver_ends "SIGTERM at speed 0" 10
    store_speed 64
    start_wl_saver
    cursor_gone "$WL_PICTURE"
    : >"$E2E_TMP/signatures"
    deadline=$(deadline_in 30)
    while before_deadline "$deadline"; do
        out_of_step "$(wc -l <"$E2E_TMP/signatures")"
        output_signature "$WL_PICTURE" >>"$E2E_TMP/signatures" || fail "the ring is gone: $(saver_errors)"
        [ "$(wc -l <"$E2E_TMP/signatures")" -ge 12 ] && grep -qx "$upright" "$E2E_TMP/signatures" && break
    done
    expect_saver_running "while turning"
    count=$(sort -u "$E2E_TMP/signatures" | wc -l)
    echo "$count pictures in $(wc -l <"$E2E_TMP/signatures") shots"
    [ "$count" -ge 2 ] && [ "$count" -le 4 ] || fail "$count different pictures instead of the four quarter turns"
    grep -qx "$upright" "$E2E_TMP/signatures" || fail "the upright picture was never shown"
    kill -TERM "$SAVER_PID"
    expect_saver_ends "SIGTERM" 10
}

# A second saver started while one runs leaves at once, with success and
# without a window; the first runs on, and a key ends it.
case_a_second_saver_leaves_at_once() {
    start_sway
    store_speed 6
    start_wl_saver
    local first=$SAVER_PID
    start_bare_saver
    expect_saver_ends "a second saver's start" 10
    grep -q "another saver runs" "$E2E_TMP/saver.err" || fail "the second saver did not say why it left: $(saver_errors)"
    SAVER_PID=$first
    expect_saver_running "after the second saver left"
    wait_until 10 process_focused "$SAVER_PID" || fail "the first saver lost the keyboard focus"
    keys Shift_L
    expect_saver_ends "a key" 10
}

# A virtual keyboard brings its own keymap (wtype's), which the saver takes
# in its stride: its key ends it, and so does a key after it, in the keymap
# it left behind.
case_virtual_keyboard() {
    start_sway
    require wtype
    store_speed 6
    start_wl_saver
    wait_until 10 process_focused "$SAVER_PID" || fail "the saver does not have the keyboard focus"
    as_user wtype -k Control_L || fail "wtype failed"
    expect_saver_ends "a key of wtype's keyboard" 10
    start_wl_saver
    wait_until 10 process_focused "$SAVER_PID" || fail "the saver does not have the keyboard focus"
    keys a
    expect_saver_ends "a key after wtype's keymap" 10
}

# Over another output the pointer counts in the same pixels, the saver's
# extended over the layout.
case_move_on_other_output() {
    WL_OUTPUTS=2 start_sway
    pointer_set 0 0
    store_speed 6
    start_wl_saver
    [ "$WL_PICTURE" = HEADLESS-1 ] || fail "the picture is on $WL_PICTURE"
    wait_until 10 covered_everywhere || fail "not every output is covered: $(process_windows "$SAVER_PID")"
    pointer_set $((1280 + 200)) 100
    pointer_set $((1280 + 260)) 160
    frames_go_on "$WL_PICTURE" || fail "the saver stopped turning: $(saver_errors)"
    expect_saver_running "after a move of 30 pixels on the other output"
    pointer_set $((1280 + 262)) 100
    expect_saver_ends "31 pixels on the other output" 10
}

# Keys that sway binds reach the saver while it shows, and end it as any
# key does: the binding does nothing meanwhile, neither the workspace
# switch that would leave the desktop in view with the saver hidden, nor
# the program that would start behind it. The logo key comes as a
# modifier without a press of its own (wtype -M), as when it was held down
# before the saver took the keyboard: the key bound with it is then the
# first the saver could see.
bound_key_ends() {
    local log="$E2E_TMP/bindings.log"
    # sway names its first workspace after the first one a binding names.
    WL_SWAY_CONFIG="bindsym Mod4+1 workspace number 1
bindsym Mod4+2 workspace number 2
bindsym Mod4+Return exec echo started >>$log
bindsym F11 exec echo later >>$log
bindsym F12 workspace number 3" start_sway
    store_speed 6
    start_wl_saver
    wait_until 10 process_focused "$SAVER_PID" || fail "the saver does not have the keyboard focus"
    "$@"
    expect_saver_ends "$*, which sway binds" 10
    # A binding's command runs in the order of its key: once a later one
    # has run, one run by the key would have too.
    keys F11
    wait_until 10 grep -qx later "$log" || fail "sway's bindings do not work after the saver"
    if grep -qx started "$log"; then
        fail "$* started sway's program"
    fi
    [ "$(as_user swaymsg -t get_workspaces | jq -r '.[] | select(.focused) | .name')" = 1 ] ||
        fail "$* switched the workspace: $(as_user swaymsg -t get_workspaces | jq -c '[.[] | {name, focused}]')"
}
logo_with() { as_user wtype -M logo -k "$1" -m logo; }
case_bound_key_logo_2_ends() { bound_key_ends logo_with 2; }
case_bound_key_logo_return_ends() { bound_key_ends logo_with Return; }
case_bound_key_f12_ends() { bound_key_ends keys F12; }

# An output that appears while the saver runs is covered at once.
case_new_output_covered() {
    start_sway
    park_pointer HEADLESS-1
    store_speed 0
    start_wl_saver
    cursor_gone "$WL_PICTURE"
    as_user swaymsg create_output >/dev/null
    wait_until 10 sway_outputs_are 2 || fail "sway made no output"
    wait_until 10 covered_everywhere || fail "the new output is not covered: $(process_windows "$SAVER_PID")"
    wl_screenshot "$E2E_TMP/dark.png" || fail "no screenshot"
    expect_dark_with_ring_on "$E2E_TMP/dark.png" "$WL_PICTURE" "#$WL_DESKTOP" "$(outputs_layout)"
    expect_saver_running "after the new output"
    kill -TERM "$SAVER_PID"
    expect_saver_ends "SIGTERM" 10
}

# When the picture's output goes, the picture moves to another output and
# keeps turning. The outputs are those of a sway inside another, so that
# one can be taken away.
case_picture_follows_output() {
    WL_NO_INPUT=1 WL_OUTPUT_SIZE=2560x960 start_sway
    start_nested_sway
    store_speed 6
    as_user swaymsg focus output WL-1 >/dev/null
    WL_PICTURE_OUTPUT=WL-1 start_wl_saver
    wait_until 10 covered_everywhere || fail "not every output is covered: $(process_windows "$SAVER_PID")"
    SWAYSOCK=$WL_OUTER_IPC as_user swaymsg '[title="wlroots - WL-1"] kill' >/dev/null
    wait_until 10 sway_outputs_are 1 || fail "the output did not go"
    wait_for_ring WL-2
    frames_go_on WL-2 || fail "the picture does not turn on the other output: $(saver_errors)"
    expect_saver_running "after its output went"
    kill -TERM "$SAVER_PID"
    expect_saver_ends "SIGTERM" 10
}

# A seat without keyboard or pointer is no failure: the saver runs, and
# takes the devices that come later.
case_seat_without_input() {
    WL_NO_INPUT=1 start_sway
    store_speed 6
    start_wl_saver
    start_input
    wait_until 10 process_focused "$SAVER_PID" || fail "the saver does not have the keyboard focus"
    keys Shift_L
    expect_saver_ends "a key of a keyboard that came later" 10
}

# Where no Wayland compositor answers but XWayland does, the saver is an X
# client: full screen, and a key ends it.
case_xwayland_fallback() {
    start_sway
    start_xwayland
    store_speed 6
    # XWayland hears of the pointer only over X windows and starts it at the
    # output's centre; a pointer elsewhere would look like a movement.
    pointer_set 640 480
    WL_PICTURE=$(focused_output)
    WAYLAND_DISPLAY="" WL_X=1 start_bare_saver
    WL_SHELL=xwayland wait_for_ring "$WL_PICTURE"
    wait_until 10 process_focused "$SAVER_PID" || fail "the saver does not have the keyboard focus"
    keys Shift_L
    expect_saver_ends "Shift alone" 10
}

run_case "$@"
