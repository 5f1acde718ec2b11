# Helpers for the tests of the idle daemon, vantaline-idle. Source it after
# lib.sh.
# shellcheck shell=bash
# The variables set here are for the scripts that source this file:
# shellcheck disable=SC2034

idle_binary() {
    echo "${VANTALINE_IDLE:?VANTALINE_IDLE must name the idle daemon under test}"
}

# Starts the daemon in the background with the given options; sets
# DAEMON_PID. What it writes on standard error goes to $E2E_TMP/idle.err.
start_daemon() {
    "${PROGRAM[@]}" "$(idle_binary)" "$@" 2>>"$E2E_TMP/idle.err" &
    DAEMON_PID=$!
    E2E_PIDS+=("$DAEMON_PID")
}

daemon_errors() {
    if [ -e "$E2E_TMP/idle.err" ]; then cat "$E2E_TMP/idle.err"; fi
}

# The X server's screen-saver settings as `xset q` shows them: "TIMEOUT
# CYCLE BLANKING EXPOSURES", say "600 600 yes yes".
server_saver_settings() {
    local out
    out=$(xset q) || fail "xset cannot read the server's settings"
    awk '/prefer blanking:/ { b = $3; e = $6 } /timeout:/ && /cycle:/ { t = $2; c = $4 } END { print t, c, b, e }' <<<"$out"
}
server_saver_settings_are() {
    [ "$(server_saver_settings)" = "$1" ]
}

# Waits until the daemon has set the server's timer to the given idle time:
# the sign that it is up and watching.
wait_for_daemon_timeout() {
    wait_until 10 server_saver_settings_are "$1 0 no no" ||
        fail "the daemon did not set the server's timeout to $1: the server has $(server_saver_settings); it wrote: $(daemon_errors)"
}

# The pid of the saver the daemon runs, or nothing.
daemon_saver_pid() {
    pgrep -P "$DAEMON_PID" -x vantaline || :
}
daemon_saver_running() {
    [ -n "$(daemon_saver_pid)" ]
}

# Waits for the daemon's saver to show its window and a frame; sets
# SAVER_PID and SAVER_WINDOW. Fails after the given seconds.
wait_for_daemon_saver() {
    local seconds=$1
    wait_until "$seconds" daemon_saver_running ||
        fail "the daemon started no saver within $seconds s: it wrote: $(daemon_errors)"
    SAVER_PID=$(daemon_saver_pid)
    find_saver_window
    wait_for_frames 0
}

# Nothing can show that a saver will never come: three idle times (of 1 s)
# pass without one.
expect_no_saver_for_3s() {
    if wait_until 3 daemon_saver_running; then
        fail "the saver started: $*"
    fi
}

# Nanoseconds on the clock that date gives.
now_ns() {
    date +%s%N
}

# Fails unless at least the given seconds passed since the time (in ns).
expect_at_least() {
    local seconds=$1 since=$2 what=$3 elapsed
    elapsed=$((($(now_ns) - since) / 1000000))
    [ "$elapsed" -ge $((seconds * 1000)) ] || fail "$what after $elapsed ms, before the idle time of $seconds s"
    echo "$what after $elapsed ms"
}

# The daemon answers on the bus: not only its own name taken (which comes
# first, at its start) but its objects served and org.freedesktop.ScreenSaver
# asked for, since it answers only from its loop, once that is done.
daemon_on_bus() {
    "$(idle_binary)" --status >/dev/null 2>&1
}
wait_for_daemon_on_bus() {
    wait_until 10 daemon_on_bus || fail "the daemon did not come on the bus: $(daemon_errors)"
}

# What vantaline-idle --status prints; fails if it fails.
daemon_status() {
    "$(idle_binary)" --status 2>"$E2E_TMP/status.err" || fail "--status failed: $(cat "$E2E_TMP/status.err")"
}
