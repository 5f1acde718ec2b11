#!/usr/bin/env bash
# The dialog's toolkit is a module that only the dialog loads: the saver
# maps no Qt library at all, and runs where the module is missing, where the
# dialog says that it cannot be shown and ends with a failure status.
source "$(dirname "$0")/lib.sh"

setup() {
    use_temp_config
    start_xvfb 640x480x16
}

qt_maps() {
    grep -i 'libqt' "/proc/$1/maps" || :
}

# A copy of the executable alone, without its module.
alone() {
    mkdir -p "$E2E_TMP/alone"
    cp "$(vantaline_binary)" "$E2E_TMP/alone/vantaline"
    echo "$E2E_TMP/alone/vantaline"
}

case_the_saver_maps_no_qt() {
    local mapped
    start_saver
    mapped=$(qt_maps "$SAVER_PID")
    [ -z "$mapped" ] || fail "the saver maps Qt: $mapped"
    kill -TERM "$SAVER_PID"
    expect_saver_ends "SIGTERM"
}

case_the_dialog_loads_qt_from_its_module() {
    local pid
    "${PROGRAM[@]}" "$(vantaline_binary)" 2>"$E2E_TMP/dialog.err" &
    pid=$!
    E2E_PIDS+=("$pid")
    wait_for_window '^ Vantaline$' >/dev/null || fail "no dialog appeared: $(cat "$E2E_TMP/dialog.err")"
    [ -n "$(qt_maps "$pid")" ] || fail "the dialog is shown without Qt mapped"
    kill -TERM "$pid"
    expect_ends "$pid" "SIGTERM" 5 "$E2E_TMP/dialog.err"
}

case_without_the_module_the_saver_still_runs() {
    VANTALINE=$(alone) start_saver
    kill -TERM "$SAVER_PID"
    expect_saver_ends "SIGTERM to the saver without the dialog's module"
}

case_without_the_module_the_dialog_says_so_and_fails() {
    local binary pid
    binary=$(alone)
    "${PROGRAM[@]}" "$binary" /c 2>"$E2E_TMP/alone.err" &
    pid=$!
    E2E_PIDS+=("$pid")
    wait_exit "$pid" 10 || fail "the dialog without its module did not end"
    [ "$EXIT_STATUS" -ne 0 ] || fail "the dialog without its module ended with status 0"
    grep -q "dialog cannot be shown: its module cannot be loaded: .*vantaline-dialog.so" "$E2E_TMP/alone.err" ||
        fail "no word of the missing module on stderr: $(cat "$E2E_TMP/alone.err")"
    [ -z "$(visible_window Vantaline)" ] || fail "a window appeared all the same"
}

run_case "$@"
