#!/usr/bin/env bash
# The saver under weston's headless back-end, a compositor of another
# family than sway's, with a seat that has no input devices at all; one
# behaviour a run: wayland_weston.sh CASE.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/wayland.sh"

require weston weston-screenshooter

# Starts weston headless with the given shell, its screenshooter on, and
# waits for its socket.
start_weston() {
    spawn_as_user "$E2E_TMP/weston.log" weston --backend=headless-backend.so --use-pixman --width=1280 --height=960 \
        --socket=weston-test --shell="$1" --debug
    wait_until 10 test -S "$XDG_RUNTIME_DIR/weston-test" || fail "weston did not start: $(tail -n 20 "$E2E_TMP/weston.log")"
    export WAYLAND_DISPLAY=weston-test
}

# A screenshot through weston's own screenshooter, which writes it into the
# working directory.
weston_screenshot() {
    local shot
    rm -f "$E2E_TMP"/wayland-screenshot-*.png
    (cd "$E2E_TMP" && as_user weston-screenshooter) >/dev/null 2>&1 || return 1
    shot=$(find "$E2E_TMP" -maxdepth 1 -name 'wayland-screenshot-*.png' | head -n 1)
    [ -n "$shot" ] && mv "$shot" "$1"
}

# The ring, of the right size and centred, and black all round it: the
# shell's background and panel are gone.
ring_full_screen() {
    local w h x y
    weston_screenshot "$E2E_TMP/weston.png" || return 1
    IFS='x+' read -r w h x y <<<"$(content_box "$E2E_TMP/weston.png")"
    [ "$w" -ge 940 ] && [ "$w" -le 1000 ] && [ "$h" -ge 870 ] && [ "$h" -le 930 ] &&
        [ $(((2 * x + w) / 2 - 640)) -ge -8 ] && [ $(((2 * x + w) / 2 - 640)) -le 8 ] &&
        [ $(((2 * y + h) / 2 - 480)) -ge -8 ] && [ $(((2 * y + h) / 2 - 480)) -le 8 ]
}

desktop_drawn() {
    weston_screenshot "$E2E_TMP/desktop.png" && ! all_black "$E2E_TMP/desktop.png" 1280x960+0+0
}

# It starts, fills the output with the ring, and ends on SIGTERM.
case_saver_runs() {
    start_weston desktop-shell.so
    store_speed 0
    # Something to see the saver by: the shell's background and panel.
    wait_until 10 desktop_drawn || fail "weston's desktop stays black: $(tail -n 20 "$E2E_TMP/weston.log")"
    start_bare_saver
    wait_until 20 ring_full_screen || fail "the ring is not full screen: $(content_box "$E2E_TMP/weston.png") $(saver_errors)"
    kill -TERM "$SAVER_PID"
    expect_saver_ends "SIGTERM" 10
    expect_no_saver_errors
}

# A compositor without xdg-shell (weston's full-screen shell): no crash, but
# a message that says what is missing, and a failure status.
case_missing_global() {
    start_weston fullscreen-shell.so
    start_bare_saver
    wait_until 10 grep -q 'does not offer xdg_wm_base (xdg-shell)' "$E2E_TMP/saver.err" ||
        fail "no message about xdg-shell: $(saver_errors)"
    # The message box may be up, or have found no way to show itself.
    process_gone "$SAVER_PID" || kill -TERM "$SAVER_PID"
    expect_saver_fails "a missing xdg-shell" 10
    saver_errors
}

run_case "$@"
