# Helpers for tests under GNOME's compositor, mutter (headless, natively
# on Wayland), on top of lib.sh and wayland.sh: source it after them, with
# WL_ACCOUNT=1, since the session bus checks its clients' accounts by name.
# Input is mutter's own debugging reset of the idle time
# (MUTTER_DEBUG_RESET_IDLETIME=1, ResetIdletime), which its idle monitor
# takes as the user's.
# shellcheck shell=bash

require mutter dbus-daemon busctl

# Starts the user's session bus and mutter on it; sets WL_BUS.
start_gnome() {
    start_user_bus
    WL_EXTRA_ENV="DBUS_SESSION_BUS_ADDRESS=$WL_BUS MUTTER_DEBUG_RESET_IDLETIME=1" \
        spawn_as_user "$E2E_TMP/mutter.log" mutter --headless --wayland --no-x11 --virtual-monitor 640x480
    wait_until 20 idle_monitor_up || fail "mutter's idle monitor did not come up: $(tail -n 20 "$E2E_TMP/mutter.log")"
    export WAYLAND_DISPLAY=wayland-0
}
idle_monitor_up() {
    on_bus busctl --user status org.gnome.Mutter.IdleMonitor >/dev/null 2>&1
}
reset_idletime() {
    on_bus busctl --user call org.gnome.Mutter.IdleMonitor /org/gnome/Mutter/IdleMonitor/Core \
        org.gnome.Mutter.IdleMonitor ResetIdletime || fail "ResetIdletime failed"
}
