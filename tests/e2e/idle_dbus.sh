#!/usr/bin/env bash
# The idle daemon on the case's own session bus, where nobody else
# answers org.freedesktop.ScreenSaver (as under i3 or sway): an
# application's inhibit holds the saver off on either object path until the
# application lets go or dies; --pause holds it off until --resume;
# --status tells it all; another owner of the name is left alone; the
# inhibits that GNOME's session and KDE's power management gather hold it
# off too.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/idle_helpers.sh"
require xset busctl dbus-monitor
require_probe bus_inhibit desktop_inhibits

setup() {
    start_xvfb 640x480x16
    use_temp_config
}

# Starts an application's inhibit at the object path; sets INHIBITOR_PID
# and COOKIE.
start_inhibitor() {
    local path=$1 application=$2 reason=$3
    bus_inhibit inhibit "$path" "$application" "$reason" >"$E2E_TMP/inhibitor.out" 2>&1 &
    INHIBITOR_PID=$!
    E2E_PIDS+=("$INHIBITOR_PID")
    wait_until 5 has_lines "$E2E_TMP/inhibitor.out" 1 || fail "the inhibitor got no cookie: $(cat "$E2E_TMP/inhibitor.out")"
    COOKIE=$(head -n 1 "$E2E_TMP/inhibitor.out")
    [[ $COOKIE =~ ^[1-9][0-9]*$ ]] || fail "Inhibit answered: $(cat "$E2E_TMP/inhibitor.out")"
}

killed_inhibitor_releases_its_inhibit_at() {
    local path=$1 killed
    start_daemon --timeout 1
    wait_for_daemon_on_bus
    start_inhibitor "$path" firefox video-playing
    expect_no_saver_for_3s "while an inhibit was held on $path"
    daemon_status >"$E2E_TMP/status"
    grep -q "^state: inhibited" "$E2E_TMP/status" || fail "--status does not say it is inhibited: $(cat "$E2E_TMP/status")"
    grep -Eq "^  firefox \(:[0-9.]+\): video-playing, since [0-9-]+ [0-9:]+$" "$E2E_TMP/status" ||
        fail "--status does not name the inhibit: $(cat "$E2E_TMP/status")"

    kill -KILL "$INHIBITOR_PID"
    killed=$(now_ns)
    wait_for_daemon_saver 10
    expect_at_least 1 "$killed" "the saver started after the inhibitor died"
    grep -q "firefox" <<<"$(daemon_status)" && fail "the dead inhibitor's inhibit is still listed"
    kill -TERM "$DAEMON_PID"
    expect_ends "$DAEMON_PID" "SIGTERM" 10 "$E2E_TMP/idle.err"
}

case_an_inhibit_on_screensaver_holds_until_its_holder_is_killed() {
    killed_inhibitor_releases_its_inhibit_at /ScreenSaver
}

case_an_inhibit_on_org_freedesktop_screensaver_holds_until_its_holder_is_killed() {
    killed_inhibitor_releases_its_inhibit_at /org/freedesktop/ScreenSaver
}

case_uninhibit_releases_it_for_its_holder_alone() {
    local released
    start_daemon --timeout 1
    wait_for_daemon_on_bus
    start_inhibitor /ScreenSaver vlc "playing a film"
    # Another client cannot end it with the cookie.
    if busctl --address="$DBUS_SESSION_BUS_ADDRESS" call org.freedesktop.ScreenSaver /ScreenSaver \
        org.freedesktop.ScreenSaver UnInhibit u "$COOKIE" 2>"$E2E_TMP/busctl.err"; then
        fail "another client's UnInhibit was taken"
    fi
    grep -q "vlc" <<<"$(daemon_status)" || fail "another client's UnInhibit released the inhibit"
    expect_no_saver_for_3s "after another client's UnInhibit"

    kill -USR1 "$INHIBITOR_PID"
    wait_until 5 grep -qx released "$E2E_TMP/inhibitor.out" || fail "UnInhibit failed: $(cat "$E2E_TMP/inhibitor.out")"
    released=$(now_ns)
    wait_for_daemon_saver 10
    expect_at_least 1 "$released" "the saver started after UnInhibit"
    expect_running "$INHIBITOR_PID" "the inhibitor ended"
    # The daemon still watches the inhibitor, which is still on the bus.
    kill -TERM "$DAEMON_PID"
    expect_ends "$DAEMON_PID" "SIGTERM" 10 "$E2E_TMP/idle.err"
}

case_pause_holds_it_off_until_resume() {
    local resumed
    start_daemon --timeout 1
    wait_for_daemon_on_bus
    "$(idle_binary)" --pause || fail "--pause failed"
    expect_no_saver_for_3s "while paused"
    grep -Eq "^  vantaline-idle --pause, since " <<<"$(daemon_status)" || fail "--status does not show the pause: $(daemon_status)"
    "$(idle_binary)" --resume || fail "--resume failed"
    resumed=$(now_ns)
    wait_for_daemon_saver 10
    expect_at_least 1 "$resumed" "the saver started after --resume"
}

case_status_tells_the_source_the_idle_time_and_the_saver() {
    local status
    start_daemon --timeout 1
    wait_for_daemon_on_bus
    wait_for_daemon_saver 10
    status=$(daemon_status)
    grep -qx "idle source: the X server's MIT-SCREEN-SAVER" <<<"$status" || fail "--status: $status"
    grep -qx "idle time: 1 seconds" <<<"$status" || fail "--status: $status"
    grep -qx "state: the saver runs" <<<"$status" || fail "--status: $status"
    grep -qx "inhibits: none" <<<"$status" || fail "--status: $status"
}

# busctl's answer to a method of org.freedesktop.ScreenSaver at the path.
screensaver_call() {
    busctl --address="$DBUS_SESSION_BUS_ADDRESS" call org.freedesktop.ScreenSaver "$1" org.freedesktop.ScreenSaver "$2" ||
        fail "$2 on $1 failed"
}

case_getactive_and_activechanged_follow_the_saver() {
    local path
    dbus-monitor --address "$DBUS_SESSION_BUS_ADDRESS" \
        "type='signal',interface='org.freedesktop.ScreenSaver',member='ActiveChanged'" >"$E2E_TMP/signals" 2>&1 &
    E2E_PIDS+=($!)
    start_daemon --timeout 1
    wait_for_daemon_on_bus
    # Before the first saver, and the monitor is surely listening by then.
    [ "$(screensaver_call /ScreenSaver GetActive)" = "b false" ] || fail "GetActive is not false before the saver"
    wait_for_daemon_saver 10
    for path in /ScreenSaver /org/freedesktop/ScreenSaver; do
        [ "$(screensaver_call "$path" GetActive)" = "b true" ] || fail "GetActive on $path is not true while the saver runs"
        [[ $(screensaver_call "$path" GetActiveTime) =~ ^u\ [0-9]+$ ]] || fail "GetActiveTime on $path did not answer"
    done
    xdotool key Shift_L
    wait_until 5 process_gone "$SAVER_PID" || fail "a key did not end the saver"
    wait_until 5 grep -q "boolean false" "$E2E_TMP/signals" || fail "no ActiveChanged(false) came: $(cat "$E2E_TMP/signals")"
    grep -q "boolean true" "$E2E_TMP/signals" || fail "no ActiveChanged(true) came: $(cat "$E2E_TMP/signals")"
    [ "$(screensaver_call /ScreenSaver GetActive)" = "b false" ] || fail "GetActive is not false after the saver"
}

case_simulateuseractivity_counts_as_input() {
    local caller last
    start_daemon --timeout 2
    wait_for_daemon_on_bus
    # As a presentation program might, more often than the idle time.
    (while :; do
        screensaver_call /org/freedesktop/ScreenSaver SimulateUserActivity >/dev/null
        now_ns >"$E2E_TMP/last-call"
        sleep 0.5
    done) &
    caller=$!
    E2E_PIDS+=("$caller")
    if wait_until 4 daemon_saver_running; then
        fail "the saver started while SimulateUserActivity came"
    fi
    kill "$caller"
    wait "$caller" 2>/dev/null || :
    last=$(cat "$E2E_TMP/last-call")
    wait_for_daemon_saver 10
    expect_at_least 2 "$last" "the saver started after the last SimulateUserActivity"
}

# Asked anew on each try: a count taken once, as the wait begins, would
# never change.
standin_held_twice() {
    [ "$(grep -cx held "$E2E_TMP/standin.out")" -ge 2 ]
}

# gnome-session and PowerDevil cannot run on a test machine: a stand-in of
# each speaks the part of its interface that the daemon follows.
# Starts the stand-in of a desktop (gnome or kde) holding an inhibit, then
# the daemon, which asks it at its start; sets STANDIN to its pid.
start_daemon_beside_held_standin() {
    desktop_inhibits "$1" >"$E2E_TMP/standin.out" 2>&1 &
    STANDIN=$!
    E2E_PIDS+=("$STANDIN")
    wait_until 5 grep -qx ready "$E2E_TMP/standin.out" || fail "the stand-in did not start: $(cat "$E2E_TMP/standin.out")"
    kill -USR1 "$STANDIN"
    wait_until 5 grep -qx held "$E2E_TMP/standin.out" || fail "the stand-in did not take the inhibit"
    start_daemon --timeout 1
    wait_for_daemon_on_bus
}

desktop_inhibit_holds_the_saver_off() {
    local desktop=$1 service=$2 standin released
    start_daemon_beside_held_standin "$desktop"
    standin=$STANDIN
    expect_no_saver_for_3s "while $service held an inhibit"
    grep -q "^  $service (" <<<"$(daemon_status)" || fail "--status does not show $service's inhibit: $(daemon_status)"

    kill -USR2 "$standin"
    wait_until 5 grep -qx released "$E2E_TMP/standin.out" || fail "the stand-in did not let go"
    released=$(now_ns)
    wait_for_daemon_saver 10
    expect_at_least 1 "$released" "the saver started after $service let go"
    # Taken again while the saver runs, then the saver ends: no new one.
    kill -USR1 "$standin"
    wait_until 5 standin_held_twice || fail "the stand-in did not take it again"
    xdotool key Shift_L
    wait_until 5 process_gone "$SAVER_PID" || fail "a key did not end the saver"
    expect_no_saver_for_3s "after the saver ended while $service held an inhibit"
}

# Asked anew on each try.
status_shows() {
    grep -q "^  $1 (" <<<"$(daemon_status)"
}

# A desktop service that dies holding an inhibit releases it: the saver
# comes a whole idle time later.
desktop_service_death_releases_its_inhibit() {
    local desktop=$1 service=$2 killed
    start_daemon_beside_held_standin "$desktop"
    wait_until 5 status_shows "$service" || fail "--status does not show $service's inhibit: $(daemon_status)"
    kill -KILL "$STANDIN"
    killed=$(now_ns)
    wait_for_daemon_saver 10
    expect_at_least 1 "$killed" "the saver started after $service died"
}

case_gnome_session_dying_releases_its_inhibit() {
    desktop_service_death_releases_its_inhibit gnome gnome-session
}

case_powerdevil_dying_releases_its_inhibition() {
    desktop_service_death_releases_its_inhibit kde PowerDevil
}

case_gnome_sessions_inhibits_hold_the_saver_off() {
    desktop_inhibit_holds_the_saver_off gnome gnome-session
}

case_powerdevils_inhibitions_hold_the_saver_off() {
    desktop_inhibit_holds_the_saver_off kde PowerDevil
}

case_status_without_a_daemon_says_so_and_fails() {
    local status=0
    "$(idle_binary)" --status >"$E2E_TMP/out" 2>"$E2E_TMP/err" || status=$?
    [ "$status" -eq 1 ] || fail "--status ended with status $status"
    grep -qx "vantaline-idle: no idle daemon runs in this session" "$E2E_TMP/err" || fail "--status said: $(cat "$E2E_TMP/err")"
}

case_a_second_copy_on_the_bus_says_so_and_ends_with_status_0() {
    local status=0
    start_daemon --timeout 300
    wait_for_daemon_on_bus
    "${PROGRAM[@]}" "$(idle_binary)" --timeout 5 2>"$E2E_TMP/second.err" || status=$?
    [ "$status" -eq 0 ] || fail "the second copy ended with status $status: $(cat "$E2E_TMP/second.err")"
    grep -q "another copy runs already" "$E2E_TMP/second.err" || fail "the second copy said: $(cat "$E2E_TMP/second.err")"
    server_saver_settings_are "300 0 no no" || fail "the second copy changed the server's settings: $(server_saver_settings)"
    expect_running "$DAEMON_PID" "the first copy ended: $(daemon_errors)"
}

case_another_owner_of_the_screensaver_name_is_left_alone() {
    bus_inhibit own org.freedesktop.ScreenSaver >"$E2E_TMP/owner.out" 2>&1 &
    E2E_PIDS+=($!)
    wait_until 5 grep -qx owned "$E2E_TMP/owner.out" || fail "the stand-in owner could not take the name: $(cat "$E2E_TMP/owner.out")"
    start_daemon --timeout 1
    wait_for_daemon_saver 10
    [ "$(grep -c "another program answers org.freedesktop.ScreenSaver" "$E2E_TMP/idle.err")" -eq 1 ] ||
        fail "the daemon did not say once that another program has the name: $(daemon_errors)"
}

run_case "$@"
