#!/usr/bin/env bash
# The dialog's toolkit is a module that only the dialog loads: the saver
# maps no Qt library at all, and runs where the module is missing, where the
# dialog says that it cannot be shown and ends with a failure status.
source "$(dirname "$0")/lib.sh"
binary=$(vantaline_binary)
use_temp_config
export XDG_RUNTIME_DIR="$E2E_TMP/runtime"
mkdir -p -m 0700 "$XDG_RUNTIME_DIR"
start_xvfb 640x480x16

qt_maps() {
    grep -i 'libqt' "/proc/$1/maps" || true
}

# The saver, from the build tree where the module lies beside it.
start_saver
mapped=$(qt_maps "$SAVER_PID")
[ -z "$mapped" ] || fail "the saver maps Qt: $mapped"
kill -TERM "$SAVER_PID"
expect_saver_ends "after SIGTERM"

# The dialog from the same place loads it.
"$binary" 2>"$E2E_TMP/dialog.err" &
pid=$!
E2E_PIDS+=("$pid")
wait_for_window Vantaline >/dev/null || fail "no dialog appeared: $(cat "$E2E_TMP/dialog.err")"
[ -n "$(qt_maps "$pid")" ] || fail "the dialog is shown without Qt mapped"
kill -TERM "$pid"
wait_exit "$pid" 5 || fail "the dialog did not end on SIGTERM"
[ "$EXIT_STATUS" -eq 0 ] || fail "the dialog ended with status $EXIT_STATUS"

# A copy of the executable alone, without its module.
mkdir "$E2E_TMP/alone"
cp "$binary" "$E2E_TMP/alone/vantaline"
VANTALINE="$E2E_TMP/alone/vantaline"
start_saver
kill -TERM "$SAVER_PID"
expect_saver_ends "the saver without the dialog's module"

"$E2E_TMP/alone/vantaline" /c 2>"$E2E_TMP/alone.err" &
pid=$!
E2E_PIDS+=("$pid")
wait_exit "$pid" 10 || fail "the dialog without its module did not end"
[ "$EXIT_STATUS" -ne 0 ] || fail "the dialog without its module ended with status 0"
grep -q "dialog cannot be shown: its module cannot be loaded: .*vantaline-dialog.so" "$E2E_TMP/alone.err" ||
    fail "no word of the missing module on stderr: $(cat "$E2E_TMP/alone.err")"
[ -z "$(xdotool search --onlyvisible --name Vantaline 2>/dev/null || true)" ] || fail "a window appeared all the same"
echo "PASS"
