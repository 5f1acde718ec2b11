#!/usr/bin/env bash
# What a start of the program finds cannot stop it or turn it against the
# user: a display it cannot reach, a compositor that never answers, a
# second saver, FIFOs and other users' files among its records, a record
# of a server that is gone, an end signal that came before anything showed.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/monitors.sh"
require_probe start_probe x11_probe

setup() {
    use_temp_config
}

# Starts a program of the test's in the background with the given
# environment words (VAR=value) before the command; sets STARTED to its
# pid and STARTED_ERR to the file of its standard error.
start_with() {
    STARTED_ERR="$E2E_TMP/started.$RANDOM.err"
    env -u DISPLAY -u WAYLAND_DISPLAY -u XDG_SESSION_TYPE "${PROGRAM[@]}" "$@" 2>"$STARTED_ERR" &
    STARTED=$!
    E2E_PIDS+=("$STARTED")
}

# A socket where a compositor would be that takes every connection and
# never answers; sets SILENT to its path. The probe says "connected" in
# SILENT_LOG for each connection it takes.
start_silent_compositor() {
    SILENT="$XDG_RUNTIME_DIR/wayland-silent"
    SILENT_LOG="$E2E_TMP/silent.log"
    start_probe listen "$SILENT" >"$SILENT_LOG" &
    E2E_PIDS+=($!)
    wait_until 5 grep -q listening "$SILENT_LOG" || fail "the silent socket is not up"
}

# Starts the dialog, waits for it and ends it.
run_dialog_once() {
    "${PROGRAM[@]}" "$(vantaline_binary)" 2>"$E2E_TMP/dialog.err" &
    local dialog=$!
    E2E_PIDS+=("$dialog")
    wait_for_window '^ Vantaline$' >/dev/null || fail "no dialog appeared: $(cat "$E2E_TMP/dialog.err")"
    kill -TERM "$dialog"
    expect_ends "$dialog" "SIGTERM to the dialog" 5 "$E2E_TMP/dialog.err"
}

# Both modes, each with the display given as environment words, must say
# that the display cannot be opened and end with status 1: never abort,
# never hang.
case_a_display_that_cannot_be_reached_fails_either_mode_with_a_message() {
    local xdisplay cookie row label words mode
    # An X server that lets in only the holders of its cookie.
    cookie=$(od -An -N16 -tx1 /dev/urandom | tr -d ' \n')
    xauth -q -f "$E2E_TMP/server.auth" add :0 MIT-MAGIC-COOKIE-1 "$cookie"
    : >"$E2E_TMP/wrong.auth"
    Xvfb -displayfd 3 -auth "$E2E_TMP/server.auth" -screen 0 640x480x16 -nolisten tcp -noreset \
        3>"$E2E_TMP/auth-display" 2>"$E2E_TMP/auth-xvfb.log" &
    E2E_PIDS+=($!)
    wait_until 10 test -s "$E2E_TMP/auth-display" || fail "the X server with a cookie did not start"
    xdisplay=":$(head -n 1 "$E2E_TMP/auth-display")"
    : >"$E2E_TMP/a-file"
    mkfifo "$E2E_TMP/a-fifo"
    mkdir "$E2E_TMP/a-folder"
    start_probe dead "$E2E_TMP/a-dead-socket" || fail "no dead socket"
    start_silent_compositor
    local rows=(
        "no X server there|DISPLAY=:9999"
        "a name that is no display's|DISPLAY=garbage"
        "an unknown host|DISPLAY=unknown-host.invalid:0"
        "a refused cookie|DISPLAY=$xdisplay XAUTHORITY=$E2E_TMP/wrong.auth"
        "WAYLAND_DISPLAY naming a file|WAYLAND_DISPLAY=$E2E_TMP/a-file"
        "WAYLAND_DISPLAY naming a FIFO|WAYLAND_DISPLAY=$E2E_TMP/a-fifo"
        "WAYLAND_DISPLAY naming a folder|WAYLAND_DISPLAY=$E2E_TMP/a-folder"
        "WAYLAND_DISPLAY naming a dead socket|WAYLAND_DISPLAY=$E2E_TMP/a-dead-socket"
        "a compositor that never answers|WAYLAND_DISPLAY=$SILENT XDG_SESSION_TYPE=wayland"
    )
    for row in "${rows[@]}"; do
        label=${row%%|*}
        read -r -a words <<<"${row#*|}"
        for mode in dialog saver; do
            if [ "$mode" = saver ]; then
                start_with "${words[@]}" "$(vantaline_binary)" /S
            else
                start_with "${words[@]}" "$(vantaline_binary)"
            fi
            wait_exit "$STARTED" 10 || fail "$label, $mode: still running after 10 s"
            [ "$EXIT_STATUS" -eq 1 ] || fail "$label, $mode: status $EXIT_STATUS; it wrote: $(cat "$STARTED_ERR")"
            grep -q "The display cannot be opened" "$STARTED_ERR" ||
                fail "$label, $mode: no word of the display; it wrote: $(cat "$STARTED_ERR")"
        done
    done
    expect_nothing_left "every start without a display"
}

# A compositor that takes the connection and never answers is passed over
# for the X server: the saver runs there and a key ends it, and the
# dialog shows there.
case_a_compositor_that_never_answers_leaves_both_modes_to_x11() {
    start_xvfb 640x480x16
    start_silent_compositor
    export WAYLAND_DISPLAY=$SILENT XDG_SESSION_TYPE=wayland
    start_saver
    grep -q "does not answer" "$E2E_TMP/saver.err" || fail "the saver did not say why it took X11: $(saver_errors)"
    xdotool key Shift_L
    expect_saver_ends "a key on X11"
    run_dialog_once
}

# An end signal while either mode waits for a compositor that never
# answers ends the program at once, cleanly: the wait's end would have
# been a failure.
case_an_end_signal_ends_the_wait_for_a_compositor_that_never_answers() {
    local mode connections=0
    start_silent_compositor
    for mode in saver dialog; do
        if [ "$mode" = saver ]; then
            start_with WAYLAND_DISPLAY="$SILENT" "$(vantaline_binary)" /S
        else
            start_with WAYLAND_DISPLAY="$SILENT" XDG_SESSION_TYPE=wayland "$(vantaline_binary)"
        fi
        connections=$((connections + 1))
        wait_for_lines_matching "$SILENT_LOG" connected "$connections" ||
            fail "$mode: it never reached the socket: $(cat "$STARTED_ERR")"
        kill -TERM "$STARTED"
        expect_ends "$STARTED" "SIGTERM to the $mode waiting for the compositor" 5 "$STARTED_ERR"
    done
}

wait_for_lines_matching() {
    wait_until 5 lines_matching "$@"
}
lines_matching() {
    [ "$(grep -c "$2" "$1")" -ge "$3" ]
}

# The mode of the saver's monitor, or nothing while it is off.
saver_monitor_mode() {
    monitor_geometry DUMMY0 | sed 's/+.*//'
}

# A second saver started while one runs leaves at once, with success and
# touching nothing; the first runs on, and however it ends the desktop has
# its own mode back.
expect_second_saver_leaves() {
    local ending=$1 first
    start_xorg_dummy 1024x768 800x600 640x480
    start_saver
    first=$SAVER_PID
    [ "$(saver_monitor_mode)" = 640x480 ] || fail "the first saver runs at $(saver_monitor_mode)"
    start_bare_saver
    expect_saver_ends "a second saver's start" 5
    grep -q "another saver runs" "$E2E_TMP/saver.err" || fail "the second saver did not say why it left: $(saver_errors)"
    SAVER_PID=$first
    expect_saver_running "after the second saver left"
    [ "$(saver_monitor_mode)" = 640x480 ] || fail "with the second saver gone: $(saver_monitor_mode)"
    case $ending in
    key)
        xdotool key Shift_L
        expect_saver_ends "a key"
        ;;
    kill)
        kill -KILL "$SAVER_PID"
        wait_exit "$SAVER_PID" 5 || fail "the first saver outlived SIGKILL"
        ;;
    esac
    wait_for_layout 1024x768 5 || fail "after the first saver ended by $ending: $(monitor_mode)"
    expect_nothing_left "both savers"
}
case_a_second_saver_leaves_at_once_and_a_key_gives_the_desktop_back() { expect_second_saver_leaves key; }
case_a_second_saver_leaves_at_once_and_the_guardian_of_a_killed_first_gives_the_desktop_back() {
    expect_second_saver_leaves kill
}

# A saver started while another runs, which then ends in the second that
# the new one would spend trying for the keyboard, never takes the other's
# mode for the desktop's: whether it leaves at once or takes over, and
# even when it is killed itself, the desktop has its own mode afterwards.
expect_next_saver_never_keeps_the_mode() {
    local ending=$1 round first
    start_xorg_dummy 1024x768 800x600 640x480
    for round in 1 2 3; do
        start_saver
        first=$SAVER_PID
        start_bare_saver
        wait_until 10 second_saver_left_or_waits "$first" ||
            fail "round $round: the next saver neither left nor showed: $(saver_errors)"
        case $ending in
        key) xdotool key Shift_L ;;
        kill) kill -KILL "$first" ;;
        esac
        wait_exit "$first" 5 || fail "round $round: the first saver outlived its end by $ending"
        if process_gone "$SAVER_PID"; then
            wait_exit "$SAVER_PID" 1
            [ "$EXIT_STATUS" -eq 0 ] || fail "round $round: the next saver ended with $EXIT_STATUS: $(saver_errors)"
        else
            # It took over: once it shows its frames, it dies too.
            find_saver_window
            wait_for_frames 2
            kill -KILL "$SAVER_PID"
            wait_exit "$SAVER_PID" 5 || fail "round $round: the next saver outlived SIGKILL"
        fi
        wait_for_layout 1024x768 5 || fail "round $round, the first saver ended by $ending: $(monitor_mode)"
        expect_nothing_left "round $round"
    done
}
# The second saver has left, or has its window up beside the first's while
# it tries for the keyboard.
second_saver_left_or_waits() {
    local ids
    process_gone "$SAVER_PID" && return 0
    ids=$(xdotool search --onlyvisible --name '^ Vantaline$' 2>/dev/null) || :
    [ "$(grep -c . <<<"$ids")" -ge 2 ]
}
case_a_saver_started_while_another_ends_by_a_key_leaves_the_desktop_its_mode() {
    expect_next_saver_never_keeps_the_mode key
}
case_a_saver_started_while_another_is_killed_leaves_the_desktop_its_mode() {
    expect_next_saver_never_keeps_the_mode kill
}

# A FIFO among the records holds no start up: it is skipped, with a word,
# and the saver shows and ends as ever. Named like a record left by a dead
# saver, or like the new file the saver itself writes its record to.
expect_fifo_skipped() {
    local where=$1 folder="$XDG_RUNTIME_DIR/vantaline" key
    start_xorg_dummy 1024x768 800x600 640x480
    key="_${DISPLAY#:}_0"
    install -d -m 0700 "$folder"
    case $where in
    left)
        mkfifo "$folder/desktop.$key.424242"
        start_saver
        grep -q "not a record" "$E2E_TMP/saver.err" || fail "no word of the FIFO: $(saver_errors)"
        ;;
    own)
        # The saver's own process number is known only once it runs: a
        # shell makes the FIFO under its own and becomes the saver.
        bash -c 'mkfifo "$1/desktop.$2.$$.new" && exec "${@:3}"' - "$folder" "$key" \
            "${PROGRAM[@]}" "$(vantaline_binary)" /S 2>>"$E2E_TMP/saver.err" &
        SAVER_PID=$!
        E2E_PIDS+=("$SAVER_PID")
        find_saver_window
        wait_for_frames 0
        ;;
    esac
    [ "$(saver_monitor_mode)" = 640x480 ] || fail "the saver runs at $(saver_monitor_mode)"
    kill -TERM "$SAVER_PID"
    expect_saver_ends "SIGTERM"
    wait_for_layout 1024x768 5 || fail "after the saver: $(monitor_mode)"
}
case_a_fifo_named_like_a_left_record_holds_no_start_up() { expect_fifo_skipped left; }
case_a_fifo_named_like_the_savers_own_record_holds_no_start_up() { expect_fifo_skipped own; }

# An end signal that came before the saver showed anything ends it with
# success before any mode change: the monitor never flashes through
# 640x480 and back.
case_a_saver_told_to_end_before_it_starts_never_changes_the_mode() {
    local watch="$E2E_TMP/randr.log"
    start_xorg_dummy 1024x768 800x600 640x480
    x11_probe randr-watch >"$watch" &
    E2E_PIDS+=($!)
    wait_until 5 grep -q ready "$watch" || fail "the RandR watch did not start"
    "${PROGRAM[@]}" start_probe signalled TERM "$(vantaline_binary)" /S 2>"$E2E_TMP/saver.err" &
    SAVER_PID=$!
    E2E_PIDS+=("$SAVER_PID")
    expect_saver_ends "SIGTERM before the start"
    expect_nothing_left "the saver told to end"
    # A change the saver made would have reached the watch before the
    # saver's own end: the server sends its events in order.
    xrandr --current >/dev/null
    ! grep -q '^crtc' "$watch" || fail "the mode changed all the same: $(grep '^crtc' "$watch" | tr '\n' ' ')"
    [ "$(monitor_mode)" = 1024x768 ] || fail "the screen is at $(monitor_mode)"
}

# Runs a saver on a server, then kills it and its guardian at once, the
# guardian first, so that the desktop stays in the saver's mode with the
# saver's record of it left behind.
leave_saver_mode_and_record() {
    local guardian
    start_saver
    guardian=$(guardian_pid)
    [ -n "$guardian" ] || fail "no guardian runs beside the saver"
    kill -KILL "$guardian" "$SAVER_PID"
    wait_exit "$SAVER_PID" 5 || fail "the saver outlived SIGKILL"
    expect_nothing_left "the saver and its guardian killed"
    [ "$(monitor_mode)" = 640x480 ] || fail "the kill left $(monitor_mode)"
    compgen -G "$XDG_RUNTIME_DIR/vantaline/desktop.*" >/dev/null || fail "no record was left"
}

# A record names the server it was made on: a new server on the same
# display number, whose own desktop is 640x480, is never switched to the
# dead one's 1024x768.
# A display number from 200 up that no server holds.
free_high_display() {
    local number
    for number in $(seq $((200 + $$ % 300)) 599) $(seq 200 599); do
        if [ ! -e "/tmp/.X$number-lock" ] && [ ! -e "/tmp/.X11-unix/X$number" ]; then
            echo ":$number"
            return 0
        fi
    done
    fail "no free display number from 200 to 599"
}

# The new server must have the dead one's display number. Servers that pick
# their own (-displayfd) take the lowest free one, so another test starting
# its server between the two would take it: these two use one from 200 up.
case_a_record_of_a_dead_server_is_never_put_back_on_a_new_one() {
    local display
    display=$(free_high_display)
    XORG_DISPLAY=$display start_xorg_dummy 1024x768 800x600 640x480
    leave_saver_mode_and_record
    kill -TERM "$XORG_PID"
    wait "$XORG_PID" 2>/dev/null || :
    XORG_DISPLAY=$display start_xorg_dummy 640x480 1024x768
    [ "$(monitor_mode)" = 640x480 ] || fail "the new server starts at $(monitor_mode)"
    run_dialog_once
    [ "$(monitor_mode)" = 640x480 ] || fail "the dead server's record switched the new one to $(monitor_mode)"
    ! compgen -G "$XDG_RUNTIME_DIR/vantaline/desktop.*" >/dev/null || fail "the dead server's record is still there"
}

# Only the user's own records in a folder only the user may enter choose
# the user's modes: a record left as another user's, or in a runtime
# directory open to everyone, changes nothing. The saver then runs without
# a record and says why once.
expect_untrusted_record_ignored() {
    local how=$1 record
    start_xorg_dummy 1024x768 800x600 640x480
    leave_saver_mode_and_record
    record=$(compgen -G "$XDG_RUNTIME_DIR/vantaline/desktop.*")
    case $how in
    another-users) chown 65534:65534 "$record" ;;
    open-folder) chmod 1777 "$XDG_RUNTIME_DIR" ;;
    esac
    run_dialog_once
    [ "$(monitor_mode)" = 640x480 ] || fail "the untrusted record switched the desktop to $(monitor_mode)"
    : >"$E2E_TMP/saver.err"
    xrandr --output DUMMY0 --mode 1024x768
    start_saver
    xdotool key Shift_L
    expect_saver_ends "a key"
    [ "$(monitor_mode)" = 1024x768 ] || fail "after the saver: $(monitor_mode)"
    if [ "$how" = open-folder ]; then
        [ "$(grep -c 'runtime folder is not used' "$E2E_TMP/saver.err")" -eq 1 ] ||
            fail "the saver did not say once why it keeps no record: $(saver_errors)"
    fi
}
case_a_record_of_another_users_changes_no_mode() { expect_untrusted_record_ignored another-users; }
case_records_in_a_runtime_directory_open_to_all_change_no_mode() { expect_untrusted_record_ignored open-folder; }

run_case "$@"
