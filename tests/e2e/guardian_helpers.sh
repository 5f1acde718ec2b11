# Helpers for tests and benchmarks of the saver's ends that its screen
# guardian covers. Source after lib.sh.
# shellcheck shell=bash

# Starts the saver in the background without waiting for its window; sets
# SAVER_PID.
start_bare_saver() {
    env --default-signal=INT "$(vantaline_binary)" /S 2>>"$E2E_TMP/saver.err" &
    SAVER_PID=$!
}

# Waits up to a number of seconds for the screen to be in the given mode
# (say 640x480), or for the outputs to be as monitor_layout gives them.
wait_for_mode() {
    local mode=$1 seconds=$2 deadline
    deadline=$(($(date +%s%N) + seconds * 1000000000))
    until [ "$(current_mode)" = "$mode" ] || [ "$(monitor_layout)" = "$mode" ]; do
        [ "$(date +%s%N)" -lt "$deadline" ] || return 1
        sleep 0.01
    done
}

# The running processes of the program started by this test, with the given
# command name (vantaline, or screen-guardian for the guardian) or either:
# they carry this test's configuration directory in their environment. (An
# exited process that no one has collected yet is not running; this
# machine's init collects none.)
program_processes() {
    local name=${1:-} pid stat comm
    while read -r pid stat comm; do
        [ "$comm" = vantaline ] || [ "$comm" = screen-guardian ] || continue
        [ -z "$name" ] || [ "$comm" = "$name" ] || continue
        [ "${stat:0:1}" = Z ] && continue
        { tr '\0' '\n' <"/proc/$pid/environ"; } 2>/dev/null | grep -qxF "XDG_CONFIG_HOME=$XDG_CONFIG_HOME" && echo "$pid"
    done < <(ps -eo pid=,stat=,comm=)
    return 0
}

# Fails unless, within a second, no process of the program is left.
expect_nothing_left() {
    local i left
    for i in $(seq 20); do
        left=$(program_processes)
        [ -z "$left" ] && return 0
        sleep 0.05
    done
    fail "$*: still running a second after the end: $(ps -o pid,stat,args -p "$(echo $left | tr ' ' ,)")"
}

# Each lit output's mode and position, as "NAME WxH+X+Y" words.
monitor_layout() {
    xrandr --current | awk '/^[^ ]/ { for (i = 2; i <= NF; i++) if ($i ~ /^[0-9]+x[0-9]+\+/) { print $1, $i; break } }' | tr '\n' ' '
}
