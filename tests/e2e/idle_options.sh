#!/usr/bin/env bash
# The idle daemon's command line and settings: --help, bad options and bad
# values, the idle time stored in the settings file, and a saver that is not
# there.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/idle_helpers.sh"
require xset

case_help_names_every_option() {
    local out option
    out=$("$(idle_binary)" --help) || fail "--help ended with a failure status"
    for option in "--timeout SECONDS" --status --pause --resume --help; do
        grep -qF -- "$option" <<<"$out" || fail "--help does not name $option: $out"
    done
}

case_bad_options_get_one_line_and_status_2() {
    local arguments status
    for arguments in "--timeout 0" "--timeout 86401" "--timeout soon" "--timeout" "--frobnicate" "/S"; do
        status=0
        # shellcheck disable=SC2086 # each row is a list of arguments
        "$(idle_binary)" $arguments >"$E2E_TMP/out" 2>"$E2E_TMP/err" || status=$?
        [ "$status" -eq 2 ] || fail "'$arguments' ended with status $status"
        [ "$(wc -l <"$E2E_TMP/err")" -eq 1 ] || fail "'$arguments' wrote: $(cat "$E2E_TMP/err")"
        [ ! -s "$E2E_TMP/out" ] || fail "'$arguments' wrote on standard output: $(cat "$E2E_TMP/out")"
    done
}

case_the_idle_time_comes_from_the_settings_file() {
    local value expected
    start_xvfb 640x480x16
    use_temp_config
    for value in 7 soon 0 -; do
        case $value in
        7) expected=7 ;;
        *) expected=300 ;;
        esac
        rm -f "$INI" "$E2E_TMP/idle.err"
        if [ "$value" != - ]; then
            printf '[Config]\nSpeed=9\n[Idle]\nTimeout=%s\n' "$value" >"$INI"
        fi
        start_daemon
        wait_for_daemon_timeout "$expected"
        case $value in
        soon | 0)
            grep -qF "$INI: Timeout in [Idle] is '$value'" "$E2E_TMP/idle.err" ||
                fail "Timeout=$value was not reported with the file's name: $(daemon_errors)" ;;
        *)
            grep -q "Timeout" "$E2E_TMP/idle.err" && fail "Timeout=$value was reported: $(daemon_errors)" ;;
        esac
        kill "$DAEMON_PID"
        expect_ends "$DAEMON_PID" "SIGTERM" 5 "$E2E_TMP/idle.err"
    done
    # --timeout wins over the file.
    printf '[Idle]\nTimeout=7\n' >"$INI"
    start_daemon --timeout 9
    wait_for_daemon_timeout 9
}

case_a_missing_saver_is_named_at_the_start() {
    local status=0 before
    start_xvfb 640x480x16
    use_temp_config
    before=$(server_saver_settings)
    mkdir "$E2E_TMP/bin"
    cp "$(idle_binary)" "$E2E_TMP/bin/vantaline-idle"
    "$E2E_TMP/bin/vantaline-idle" --timeout 1 2>"$E2E_TMP/err" || status=$?
    [ "$status" -eq 1 ] || fail "it ended with status $status"
    grep -qF "the saver is missing: $E2E_TMP/bin/vantaline " "$E2E_TMP/err" || fail "it said: $(cat "$E2E_TMP/err")"
    server_saver_settings_are "$before" || fail "the server's settings changed to $(server_saver_settings)"
}

# An installation that lacks the X11 source's module fails on an X desktop
# with a message that names it, and leaves the server alone.
case_a_missing_x11_module_is_named_at_the_start() {
    local status=0 before
    start_xvfb 640x480x16
    use_temp_config
    before=$(server_saver_settings)
    mkdir "$E2E_TMP/bin"
    cp "$(idle_binary)" "$E2E_TMP/bin/vantaline-idle"
    cp "$(vantaline_binary)" "$E2E_TMP/bin/vantaline"
    env -u WAYLAND_DISPLAY "$E2E_TMP/bin/vantaline-idle" --timeout 1 2>"$E2E_TMP/err" || status=$?
    [ "$status" -eq 1 ] || fail "it ended with status $status: $(cat "$E2E_TMP/err")"
    grep -qF "the X11 idle source cannot be loaded: " "$E2E_TMP/err" || fail "it said: $(cat "$E2E_TMP/err")"
    grep -qF "vantaline-idle-x11.so" "$E2E_TMP/err" || fail "it did not name the module: $(cat "$E2E_TMP/err")"
    server_saver_settings_are "$before" || fail "the server's settings changed to $(server_saver_settings)"
}

run_case "$@"
