# Helpers for tests under KDE's compositor, KWin (5.27), on top of lib.sh
# and wayland.sh: source it after them, with WL_ACCOUNT=1, since KWin's
# session bus checks its clients' accounts by name. What is started here
# is stopped with the case, as wayland.sh stops everything the user runs.
# shellcheck shell=bash

require kwin_wayland weston-info busctl

# Starts kwin_wayland on a virtual output of WL_OUTPUT_SIZE, on the user's
# session bus (started here unless it runs), in the case's runtime
# directory under a socket name of its own, and waits until it answers
# there with a seat. Its screen locker stays off unless KWIN_LOCKSCREEN=1:
# the locker is the part of KWin that answers org.freedesktop.ScreenSaver.
# Exports WAYLAND_DISPLAY and sets KWIN_PID.
start_kwin() {
    local args=(--virtual --width "${WL_OUTPUT_SIZE%x*}" --height "${WL_OUTPUT_SIZE#*x}" --socket kwin-test
                --no-global-shortcuts --no-kactivities)
    [ "${KWIN_LOCKSCREEN:-0}" = 1 ] || args+=(--no-lockscreen)
    # The packaged binary carries a file capability (cap_sys_resource),
    # which a container refuses to grant, so that exec fails; a copy has
    # none. KWin's own Qt platform plugin loads only into a program whose
    # name ends in kwin_wayland, so the copy keeps the name.
    [ -x "$WL_BIN/kwin_wayland" ] || install -m 0755 "$(command -v kwin_wayland)" "$WL_BIN/kwin_wayland"
    [ -n "${WL_BUS:-}" ] || start_user_bus
    # The scripts' print() goes to KWin's log only with its category on.
    WL_EXTRA_ENV="DBUS_SESSION_BUS_ADDRESS=$WL_BUS QT_LOGGING_RULES=kwin_scripting.debug=true" \
        spawn_as_user "$E2E_TMP/kwin.log" kwin_wayland "${args[@]}"
    # shellcheck disable=SC2034 # for the scripts that source this
    KWIN_PID=$SPAWNED
    wait_until 20 test -S "$XDG_RUNTIME_DIR/kwin-test" || fail "KWin made no socket: $(tail -n 20 "$E2E_TMP/kwin.log")"
    export WAYLAND_DISPLAY=kwin-test
    wait_until 20 kwin_answers || fail "KWin does not answer on its socket: $(tail -n 20 "$E2E_TMP/kwin.log")"
}

# Whether KWin answers a client and offers it a seat.
kwin_answers() {
    local globals
    globals=$(as_user weston-info 2>/dev/null) && grep -q "interface: 'wl_seat'" <<<"$globals"
}

# The windows KWin manages, one a line: "PID fullscreen WxH+X+Y", fullscreen
# true or false. KWin tells them only to a script of its own (its D-Bus
# interface lists no windows), which prints them to its log under a mark of
# this call's (the moment of the call: a call in $(...) or in a pipeline
# leaves no count behind).
kwin_windows() {
    local mark script id
    mark=windows-$(date +%s%N)
    script="$E2E_TMP/bin/$mark.js"
    cat >"$script" <<JS
const windows = workspace.clientList();
for (let i = 0; i < windows.length; ++i) {
    const w = windows[i], g = w.frameGeometry;
    print("$mark " + w.pid + " " + w.fullScreen + " " + g.width + "x" + g.height + "+" + g.x + "+" + g.y);
}
print("$mark end");
JS
    chmod 0644 "$script"
    id=$(on_bus busctl --user call org.kde.KWin /Scripting org.kde.kwin.Scripting loadScript ss "$script" "$mark") ||
        fail "KWin did not load the script that lists its windows"
    [ "$id" != "i -1" ] || fail "KWin refused the script that lists its windows"
    on_bus busctl --user call org.kde.KWin /Scripting org.kde.kwin.Scripting start >/dev/null
    wait_until 10 grep -q "$mark end" "$E2E_TMP/kwin.log" || fail "KWin's script did not list its windows"
    on_bus busctl --user call org.kde.KWin /Scripting org.kde.kwin.Scripting unloadScript s "$mark" >/dev/null
    sed -n "s/.*$mark \([0-9].*\)/\1/p" "$E2E_TMP/kwin.log"
}

# Whether a window of the given process fills KWin's output full screen.
kwin_fills_output() {
    local windows
    windows=$(kwin_windows) && grep -qx "$1 true $WL_OUTPUT_SIZE+0+0" <<<"$windows"
}
