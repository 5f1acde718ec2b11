#!/usr/bin/env bash
# The Debian package holds what a user needs, depends on the runtime
# packages, and its binary, unpacked into a clean root, runs the saver with
# the package's own screen guardian and shows the dialog through the module
# installed with it; so does the binary that cmake --install puts under a
# prefix.
source "$(dirname "$0")/lib.sh"
build=${VANTALINE_BUILD_DIR:?VANTALINE_BUILD_DIR must name the build tree}

cpack --config "$build/CPackConfig.cmake" -B "$E2E_TMP/package" >"$E2E_TMP/cpack.log" 2>&1 ||
    fail "cpack failed: $(cat "$E2E_TMP/cpack.log")"
deb=$(ls "$E2E_TMP"/package/*.deb)

files=$(dpkg-deb -c "$deb" | awk '{print $NF}')
module=$(grep -x '\./usr/lib/.*vantaline/vantaline-dialog\.so' <<<"$files" || true)
[ -n "$module" ] || fail "the package lacks the dialog's module: $files"
for wanted in ./usr/bin/vantaline ./usr/share/applications/vantaline.desktop \
    ./usr/share/icons/hicolor/128x128/apps/vantaline.png ./usr/share/man/man1/vantaline.1 \
    ./usr/libexec/vantaline/screen-guardian; do
    grep -qx "$wanted" <<<"$files" || fail "the package lacks $wanted"
done
unexpected=$(grep -v -e '/$' -e '^./usr/bin/vantaline$' -e "^$module\$" -e '^./usr/share/applications/vantaline.desktop$' \
    -e '^./usr/share/icons/hicolor/128x128/apps/vantaline.png$' -e '^./usr/share/man/man1/vantaline.1$' \
    -e '^./usr/libexec/vantaline/screen-guardian$' <<<"$files" || true)
[ -z "$unexpected" ] || fail "the package holds files it should not: $unexpected"

depends=$(dpkg-deb -f "$deb" Depends)
for wanted in libxcb-present0 libqt6widgets6 fonts-liberation2 libxcb-randr0; do
    grep -q "$wanted" <<<"$depends" || fail "the package does not depend on $wanted: $depends"
done

root="$E2E_TMP/root"
dpkg-deb -x "$deb" "$root"
[ -x "$root/usr/bin/vantaline" ] || fail "no executable in the unpacked package"

start_xvfb 640x480x16
use_temp_config >/dev/null
"$root/usr/bin/vantaline" /S 2>"$E2E_TMP/stderr" &
pid=$!
E2E_PIDS+=("$pid")
sleep 1.5
screenshot "$E2E_TMP/shot.png"
lit=$(convert "$E2E_TMP/shot.png" -threshold 10% -format '%[fx:mean]' info:)
kill -TERM "$pid"
wait_exit "$pid" 5 || fail "the installed saver did not end on SIGTERM"
[ "$EXIT_STATUS" -eq 0 ] || fail "the installed saver ended with status $EXIT_STATUS: $(cat "$E2E_TMP/stderr")"
awk -v lit="$lit" 'BEGIN { exit !(lit > 0.02 && lit < 0.5) }' || fail "the installed saver drew no ring (lit fraction $lit)"

# The dialog of an installed binary comes from the module installed beside
# it, not from the build tree's.
expect_installed_dialog() {
    local binary=$1 module=$2 pid
    "$binary" 2>"$E2E_TMP/dialog.err" &
    pid=$!
    E2E_PIDS+=("$pid")
    wait_for_window Vantaline >/dev/null || fail "$binary showed no dialog: $(cat "$E2E_TMP/dialog.err")"
    grep -q " $module\$" "/proc/$pid/maps" || fail "$binary did not load $module"
    kill -TERM "$pid"
    wait_exit "$pid" 5 || fail "the dialog of $binary did not end on SIGTERM"
    [ "$EXIT_STATUS" -eq 0 ] || fail "the dialog of $binary ended with status $EXIT_STATUS: $(cat "$E2E_TMP/dialog.err")"
}
expect_installed_dialog "$root/usr/bin/vantaline" "$(realpath "$root/$module")"

prefix="$E2E_TMP/prefix"
cmake --install "$build" --prefix "$prefix" >"$E2E_TMP/install.log" 2>&1 || fail "cmake --install failed: $(cat "$E2E_TMP/install.log")"
installed=$(find "$prefix" -name vantaline-dialog.so)
[ -n "$installed" ] || fail "cmake --install put no dialog module under $prefix"
expect_installed_dialog "$prefix/bin/vantaline" "$(realpath "$installed")"
echo "package: $(basename "$deb"), $(wc -l <<<"$files") entries, saver and dialog ran from the unpacked root and from cmake --install"

# On a server with real modes, the unpacked saver killed outright: its own
# guardian, from the unpacked tree, puts the desktop's mode back.
source "$(dirname "$0")/guardian_helpers.sh"
start_xorg_dummy 1024x768 800x600 640x480
VANTALINE="$root/usr/bin/vantaline" start_bare_saver
wait_for_mode 640x480 5 || fail "the installed saver did not switch to 640x480"
guardian=$(program_processes screen-guardian)
[ "$(readlink "/proc/$guardian/exe")" = "$root/usr/libexec/vantaline/screen-guardian" ] ||
    fail "the installed saver's guardian is $(readlink "/proc/$guardian/exe")"
kill -KILL "$SAVER_PID"
wait_exit "$SAVER_PID" 3 || fail "the installed saver outlived SIGKILL"
wait_for_mode 1024x768 1 || fail "the installed guardian left the screen at $(current_mode)"
expect_nothing_left "the installed saver killed"
echo "package: the installed guardian put the desktop's mode back after SIGKILL"
