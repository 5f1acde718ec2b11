#!/usr/bin/env bash
# The idle daemon and logind's inhibitors on the system bus: while "idle"
# is in logind's BlockInhibited the saver does not start, and it starts a
# whole idle time after the block ends, however logind tells of the change;
# a logind that comes or goes on the bus is followed, and so is a system
# bus that goes; without a system bus the daemon runs as ever and says
# nothing of it.
#
# logind cannot run on a test machine (it wants systemd as init, and would
# answer for the whole machine): a stand-in, logind_inhibits, owns its name
# on a system bus of the case's own and speaks the part of its interface
# that the daemon follows.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/idle_helpers.sh"
require xset busctl
require_probe logind_inhibits

setup() {
    start_xvfb 640x480x16
    use_temp_config
}

# Starts the stand-in on the case's system bus, telling of each change in
# the given form (changed or invalidated), and holding the idle inhibitor
# from its start with "held"; sets LOGIND_PID.
start_logind() {
    logind_inhibits "$@" >"$E2E_TMP/logind.out" 2>&1 &
    LOGIND_PID=$!
    E2E_PIDS+=("$LOGIND_PID")
    wait_until 5 grep -qx ready "$E2E_TMP/logind.out" || fail "the stand-in did not start: $(cat "$E2E_TMP/logind.out")"
}

# Whether the stand-in has said the word at least the given number of
# times.
logind_said() {
    [ "$(grep -cx "$1" "$E2E_TMP/logind.out")" -ge "$2" ]
}

# Sends the stand-in the signal and waits for it to say the word the given
# number of times.
logind_says() {
    local signal=$1 word=$2 times=$3
    kill "-$signal" "$LOGIND_PID"
    wait_until 5 logind_said "$word" "$times" || fail "the stand-in did not say $word: $(cat "$E2E_TMP/logind.out")"
}

logind_status_line() {
    grep -E "^  logind \(org\.freedesktop\.login1\): " <<<"$(daemon_status)" || :
}
logind_listed() {
    [ -n "$(logind_status_line)" ]
}

# form: how the stand-in tells of a change in BlockInhibited: with the
# value, as logind does, or with the property only invalidated.
idle_block_holds_the_saver_off() {
    local form=$1 released
    start_system_bus
    start_logind "$form"
    start_daemon --timeout 1
    wait_for_daemon_on_bus
    # logind's own blocks of other things (the lid switch) hold nothing off.
    wait_for_daemon_saver 10
    # Taken while the saver runs, then the saver ends: no new one.
    logind_says USR1 held 1
    wait_until 5 logind_listed || fail "--status does not show logind's inhibit: $(daemon_status)"
    xdotool key Shift_L
    wait_until 5 process_gone "$SAVER_PID" || fail "a key did not end the saver"
    expect_no_saver_for_3s "while logind blocked idle (told as $form)"
    # Who holds it and why come from logind's list of inhibitors.
    grep -Eq "^  logind \(org\.freedesktop\.login1\): mpv: playing a film, since [0-9-]+ [0-9:]+$" <<<"$(logind_status_line)" ||
        fail "--status does not name logind's idle inhibitor: $(daemon_status)"
    grep -q "^state: inhibited" <<<"$(daemon_status)" || fail "--status does not say it is inhibited: $(daemon_status)"

    logind_says USR2 released 1
    released=$(now_ns)
    wait_for_daemon_saver 10
    expect_at_least 1 "$released" "the saver started after logind's idle block ended (told as $form)"
    logind_listed && fail "logind's inhibit is still listed after it ended: $(daemon_status)"
    kill -TERM "$DAEMON_PID"
    expect_ends "$DAEMON_PID" "SIGTERM" 10 "$E2E_TMP/idle.err"
}

case_loginds_idle_block_told_with_its_value_holds_the_saver_off() {
    idle_block_holds_the_saver_off changed
}

case_loginds_idle_block_told_as_invalidated_holds_the_saver_off() {
    idle_block_holds_the_saver_off invalidated
}

case_a_logind_that_comes_and_goes_on_the_system_bus_is_followed() {
    local gone
    start_system_bus
    # A system bus with no logind on it yet: the daemon runs as ever.
    start_daemon --timeout 1
    wait_for_daemon_on_bus
    wait_for_daemon_saver 10
    # The block was there before logind took its name, and logind tells of
    # no change: the daemon reads it when logind comes on the bus.
    start_logind changed held
    wait_until 5 logind_listed || fail "--status does not show the inhibit of a logind that came: $(daemon_status)"
    xdotool key Shift_L
    wait_until 5 process_gone "$SAVER_PID" || fail "a key did not end the saver"
    expect_no_saver_for_3s "while a logind that came later blocked idle"

    # A logind that dies holds nothing any more.
    kill -KILL "$LOGIND_PID"
    gone=$(now_ns)
    wait_for_daemon_saver 10
    expect_at_least 1 "$gone" "the saver started after logind left the bus"
    logind_listed && fail "the inhibit of a logind that left is still listed: $(daemon_status)"
    expect_running "$DAEMON_PID" "the daemon ended with logind: $(daemon_errors)"
}

case_a_system_bus_that_goes_takes_loginds_inhibit_with_it() {
    local gone
    start_system_bus
    start_logind changed
    logind_says USR1 held 1
    start_daemon --timeout 1
    wait_for_daemon_on_bus
    wait_until 5 logind_listed || fail "--status does not show logind's inhibit: $(daemon_status)"
    expect_no_saver_for_3s "while logind blocked idle"
    # Killed outright, it tells no one that logind's name went with it.
    kill -KILL "$SYSTEM_BUS_PID"
    gone=$(now_ns)
    wait_for_daemon_saver 10
    expect_at_least 1 "$gone" "the saver started after the system bus went"
    logind_listed && fail "logind's inhibit is still listed after the system bus went: $(daemon_status)"
    [ "$(grep -c "the connection to the system bus was lost" "$E2E_TMP/idle.err")" -eq 1 ] ||
        fail "the daemon did not say once that the system bus went: $(daemon_errors)"
    expect_running "$DAEMON_PID" "the daemon ended with the system bus: $(daemon_errors)"
}

case_without_a_system_bus_the_daemon_runs_and_says_nothing_of_it() {
    # run_case names a system bus of the case's own, where none listens.
    [ -n "${DBUS_SYSTEM_BUS_ADDRESS:-}" ] && [ ! -S "${DBUS_SYSTEM_BUS_ADDRESS#unix:path=}" ] ||
        fail "the case has a system bus: ${DBUS_SYSTEM_BUS_ADDRESS:-the default one}"
    start_daemon --timeout 1
    wait_for_daemon_on_bus
    wait_for_daemon_saver 10
    grep -qx "inhibits: none" <<<"$(daemon_status)" || fail "--status: $(daemon_status)"
    if grep -Eqi "system bus|logind|login1" "$E2E_TMP/idle.err"; then
        fail "the daemon spoke of the missing system bus: $(daemon_errors)"
    fi
}

run_case "$@"
