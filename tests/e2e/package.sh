#!/usr/bin/env bash
# The Debian package holds what a user needs, depends on the runtime
# packages, and its binary, unpacked into a clean root, runs the saver with
# the package's own screen guardian and shows the dialog through the module
# installed with it; so does the binary that cmake --install puts under a
# prefix. make_package.sh makes and unpacks the package first.
source "$(dirname "$0")/lib.sh"
require dpkg-deb
build=${VANTALINE_BUILD_DIR:?VANTALINE_BUILD_DIR must name the build tree}
package="$build/e2e-package"
root="$package/root"

setup() {
    DEB=$(find "$package" -maxdepth 1 -name '*.deb' | head -n 1)
    [ -n "$DEB" ] && [ -d "$root" ] || fail "no package in $package: the test e2e.package.made makes it"
    FILES=$(dpkg-deb -c "$DEB" | awk '{ print $NF }')
    MODULE=$(grep -x '\./usr/lib/.*vantaline/vantaline-dialog\.so' <<<"$FILES") || fail "the package lacks the dialog's module: $FILES"
    IDLE_MODULE=$(grep -x '\./usr/lib/.*vantaline/vantaline-idle-x11\.so' <<<"$FILES") || fail "the package lacks the idle daemon's X11 module: $FILES"
    use_temp_config
}

case_the_package_holds_what_a_user_needs_and_nothing_else() {
    local wanted unexpected
    for wanted in ./usr/bin/vantaline ./usr/bin/vantaline-idle ./usr/share/applications/vantaline.desktop \
        ./usr/share/icons/hicolor/128x128/apps/vantaline.png ./usr/share/man/man1/vantaline.1.gz \
        ./usr/libexec/vantaline/screen-guardian ./usr/share/doc/vantaline/copyright \
        ./usr/share/doc/vantaline/changelog.gz ./usr/share/man/man1/vantaline-idle.1.gz \
        ./usr/lib/systemd/user/vantaline-idle.service ./etc/xdg/autostart/vantaline-idle.desktop; do
        grep -qx "$wanted" <<<"$FILES" || fail "the package lacks $wanted"
    done
    unexpected=$(grep -v -e '/$' -e '^./usr/bin/vantaline$' -e '^./usr/bin/vantaline-idle$' -e "^$MODULE\$" -e "^$IDLE_MODULE\$" \
        -e '^./usr/share/applications/vantaline.desktop$' \
        -e '^./usr/share/icons/hicolor/128x128/apps/vantaline.png$' -e '^./usr/share/man/man1/vantaline.1.gz$' \
        -e '^./usr/libexec/vantaline/screen-guardian$' -e '^./usr/share/doc/vantaline/copyright$' \
        -e '^./usr/share/doc/vantaline/changelog.gz$' -e '^./usr/share/man/man1/vantaline-idle.1.gz$' \
        -e '^./usr/lib/systemd/user/vantaline-idle.service$' -e '^./etc/xdg/autostart/vantaline-idle.desktop$' \
        <<<"$FILES") || :
    [ -z "$unexpected" ] || fail "the package holds files it should not: $unexpected"
}

# The idle daemon starts with the session: a systemd user unit for
# sessions that run graphical-session.target, and an autostart entry for
# desktops that start those.
case_the_idle_daemon_starts_with_the_session() {
    local unit="$root/usr/lib/systemd/user/vantaline-idle.service" entry="$root/etc/xdg/autostart/vantaline-idle.desktop" line
    for line in "ExecStart=/usr/bin/vantaline-idle" "PartOf=graphical-session.target" "After=graphical-session.target" \
        "WantedBy=graphical-session.target" "ConditionUser=!@system" "Restart=on-failure"; do
        grep -qxF "$line" "$unit" || fail "the unit lacks $line: $(cat "$unit")"
    done
    if command -v systemd-analyze >/dev/null; then
        # A user manager is not to be had in a test, and the unit names the
        # daemon where the package puts it: a copy that names the unpacked
        # one is checked as the system manager would read it.
        mkdir "$E2E_TMP/unit"
        sed "s|^ExecStart=/usr/bin/|ExecStart=$root/usr/bin/|" "$unit" >"$E2E_TMP/unit/vantaline-idle.service"
        systemd-analyze verify --man=no "$E2E_TMP/unit/vantaline-idle.service" >"$E2E_TMP/verify.out" 2>&1 ||
            fail "systemd-analyze finds fault with the unit: $(cat "$E2E_TMP/verify.out")"
    fi
    grep -qx "Exec=vantaline-idle" "$entry" || fail "the autostart entry does not run vantaline-idle: $(cat "$entry")"
    grep -qx "Type=Application" "$entry" || fail "the autostart entry is no application: $(cat "$entry")"
}

# lintian, Debian's own check of a package, finds no error in it.
case_lintian_finds_no_error_in_the_package() {
    require lintian
    local report
    # lintian's status is 1 for a warning as much as for an error.
    report=$(lintian --allow-root "$DEB" 2>&1) || :
    ! grep -q '^E: ' <<<"$report" || fail "lintian finds errors: $(grep '^E: ' <<<"$report")"
}

case_the_package_depends_on_what_it_runs_with() {
    local depends wanted
    depends=$(dpkg-deb -f "$DEB" Depends)
    for wanted in libxcb-present0 libxcb-randr0 libxcb-screensaver0 libsystemd0 libwayland-client0 libxkbcommon0 libqt6widgets6 fonts-liberation2; do
        grep -q "$wanted" <<<"$depends" || fail "the package does not depend on $wanted: $depends"
    done
}

case_the_unpacked_saver_draws_the_ring() {
    start_xvfb 640x480x16
    store_speed 0
    VANTALINE="$root/usr/bin/vantaline" start_saver
    screenshot "$E2E_TMP/shot.png"
    expect_ring_on "$E2E_TMP/shot.png"
    kill -TERM "$SAVER_PID"
    expect_saver_ends "SIGTERM to the installed saver"
}

# The dialog of an installed binary comes from the module installed beside
# it, not from the build tree's.
expect_installed_dialog() {
    local binary=$1 module=$2 pid
    "${PROGRAM[@]}" "$binary" 2>"$E2E_TMP/dialog.err" &
    pid=$!
    E2E_PIDS+=("$pid")
    wait_for_window '^ Vantaline$' >/dev/null || fail "$binary showed no dialog: $(cat "$E2E_TMP/dialog.err")"
    grep -q " $module\$" "/proc/$pid/maps" || fail "$binary did not load $module"
    kill -TERM "$pid"
    expect_ends "$pid" "SIGTERM to the dialog of $binary" 5 "$E2E_TMP/dialog.err"
}

case_the_unpacked_dialog_loads_the_module_installed_with_it() {
    start_xvfb 640x480x16
    expect_installed_dialog "$root/usr/bin/vantaline" "$(realpath "$root/$MODULE")"
}

case_cmake_install_gives_a_dialog_with_its_own_module() {
    local prefix="$E2E_TMP/prefix" installed
    start_xvfb 640x480x16
    cmake --install "$build" --prefix "$prefix" >"$E2E_TMP/install.log" 2>&1 ||
        fail "cmake --install failed: $(cat "$E2E_TMP/install.log")"
    installed=$(find "$prefix" -name vantaline-dialog.so)
    [ -n "$installed" ] || fail "cmake --install put no dialog module under $prefix"
    expect_installed_dialog "$prefix/bin/vantaline" "$(realpath "$installed")"
}

# The idle daemon of an installed tree runs the saver installed beside it,
# not the build tree's.
expect_installed_daemon_runs() {
    local daemon=$1 saver
    "${PROGRAM[@]}" "$daemon" --timeout 1 2>"$E2E_TMP/idle.err" &
    local pid=$!
    E2E_PIDS+=("$pid")
    wait_until 10 saver_child_of "$pid" || fail "$daemon started no saver: $(cat "$E2E_TMP/idle.err")"
    saver=$(pgrep -P "$pid" -x vantaline)
    [ "$(readlink "/proc/$saver/exe")" = "$(realpath "$(dirname "$daemon")")/vantaline" ] ||
        fail "$daemon ran $(readlink "/proc/$saver/exe")"
    kill -TERM "$pid"
    expect_ends "$pid" "SIGTERM to $daemon" 5 "$E2E_TMP/idle.err"
}
saver_child_of() {
    pgrep -P "$1" -x vantaline >/dev/null
}

case_the_unpacked_idle_daemon_runs_the_unpacked_saver() {
    start_xvfb 640x480x16
    expect_installed_daemon_runs "$root/usr/bin/vantaline-idle"
}

case_cmake_install_puts_the_idle_daemon_beside_the_saver() {
    local prefix="$E2E_TMP/prefix"
    start_xvfb 640x480x16
    cmake --install "$build" --prefix "$prefix" >"$E2E_TMP/install.log" 2>&1 ||
        fail "cmake --install failed: $(cat "$E2E_TMP/install.log")"
    expect_installed_daemon_runs "$prefix/bin/vantaline-idle"
}

# On a server with real modes, the unpacked saver killed outright: its own
# guardian, from the unpacked tree, puts the desktop's mode back.
case_the_unpacked_guardian_gives_the_mode_back_after_a_kill() {
    local guardian
    start_xorg_dummy 1024x768 800x600 640x480
    VANTALINE="$root/usr/bin/vantaline" start_saver
    [ "$(monitor_mode)" = 640x480 ] || fail "the installed saver runs in $(monitor_mode)"
    guardian=$(program_processes | grep -vx "$SAVER_PID") || fail "the installed saver has no guardian"
    [ "$(readlink "/proc/$guardian/exe")" = "$root/usr/libexec/vantaline/screen-guardian" ] ||
        fail "the installed saver's guardian is $(readlink "/proc/$guardian/exe")"
    kill -KILL "$SAVER_PID"
    wait_exit "$SAVER_PID" 3 || fail "the installed saver outlived SIGKILL"
    wait_for_layout 1024x768 1 || fail "the installed guardian left the screen at $(monitor_mode)"
    expect_nothing_left "the installed saver killed"
}

run_case "$@"
