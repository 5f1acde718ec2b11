# Helpers for tests of the real program under X servers the test starts
# itself. Source it from a test script; everything started here is stopped
# when the script exits.
#
# A test script holds cases, each a function case_NAME that checks one
# behaviour a user would notice; ctest runs each case as a test of its own
# (e2e.SCRIPT.NAME), the script given the case's name. A script may define
# setup, which runs before its case, and teardown, which checks after it.
# shellcheck shell=bash
# The variables set here are for the scripts that source this file:
# shellcheck disable=SC2034

set -euo pipefail

E2E_PIDS=()
E2E_TMP=$(mktemp -d "${TMPDIR:-/tmp}/vantaline-e2e-XXXXXX")
E2E_DIR=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# Deadlines stretch by this factor where everything runs slower (under the
# sanitizers). They bound a wait for an event; no test waits them out.
E2E_TIME_SCALE=${E2E_TIME_SCALE:-1}

# What a script that sources this file adds to the cleanup, run after
# every process is stopped: a test account to remove, say.
E2E_CLEANUPS=()

# Stops what the test started, the last started first (the saver before its
# server, a server before the bus it uses), each given a moment to end on
# SIGTERM before it is killed; then runs E2E_CLEANUPS and removes the
# test's directory.
e2e_cleanup() {
    local ids=("${!E2E_PIDS[@]}") i pid deadline hook
    for ((i = ${#ids[@]} - 1; i >= 0; i--)); do
        pid=${E2E_PIDS[${ids[i]}]}
        # Only what is still a child of this script: a process that ended
        # and was reaped may have left its pid to someone else's.
        [ "$(ps -o ppid= -p "$pid" 2>/dev/null | tr -d ' ')" = $$ ] || continue
        kill "$pid" 2>/dev/null || continue
        deadline=$(deadline_in 5)
        until process_gone "$pid" || ! before_deadline "$deadline"; do
            sleep 0.02
        done
        kill -KILL "$pid" 2>/dev/null || :
        wait "$pid" 2>/dev/null || :
    done
    for hook in "${E2E_CLEANUPS[@]}"; do
        "$hook"
    done
    rm -rf "$E2E_TMP"
}
trap e2e_cleanup EXIT

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# The tools a test needs, each with the Debian package that has it.
# Missing ones fail the test with what to install.
declare -A E2E_PACKAGE_OF=(
    [Xvfb]=xvfb [Xorg]=xserver-xorg-core [xdotool]=xdotool [xwininfo]=x11-utils [xprop]=x11-utils
    [xdpyinfo]=x11-utils [xrandr]=x11-xserver-utils [xsetroot]=x11-xserver-utils [xwd]=x11-apps
    [convert]=imagemagick [identify]=imagemagick [compare]=imagemagick
    [matchbox-window-manager]=matchbox-window-manager [xautolock]=xautolock [cpack]=cmake
    [dpkg-deb]=dpkg [lintian]=lintian [sway]=sway [swaymsg]=sway [swaybg]=swaybg [wayvnc]=wayvnc [grim]=grim [jq]=jq
    [setpriv]=util-linux [dbus-daemon]=dbus-daemon [weston]=weston [weston-screenshooter]=weston [swayidle]=swayidle [wtype]=wtype [Xwayland]=xwayland
    [dbus-monitor]=dbus-bin [mutter]=mutter [busctl]=systemd [xset]=x11-xserver-utils
    [kwin_wayland]=kwin-wayland [kwin_x11]=kwin-x11 [weston-info]=weston
)
require() {
    local tool missing=()
    for tool in "$@"; do
        command -v "$tool" >/dev/null 2>&1 || missing+=("$tool (Debian package ${E2E_PACKAGE_OF[$tool]:-unknown})")
    done
    [ ${#missing[@]} -eq 0 ] ||
        fail "missing: ${missing[*]}; install them with apt-get, or run scripts/test, which installs scripts/packages.txt"
}
require Xvfb xdotool xwininfo xprop convert identify

# A test's own helper programs (frame_wait, cursor_state...) are built
# beside each other; ctest puts their folder on PATH.
require_probe() {
    local probe
    for probe in "$@"; do
        command -v "$probe" >/dev/null 2>&1 ||
            fail "the test helper $probe is not on PATH: build the project (cmake --build build) and run the test through ctest"
    done
}

# Runs the case the script was given, in a session bus of its own, after
# the script's setup and before its teardown, where it has them.
run_case() {
    local name=${1:-}
    [ -n "$name" ] && declare -F "case_$name" >/dev/null ||
        fail "no case '${name}' in $0; its cases: $(declare -F | sed -n 's/^declare -f case_//p' | tr '\n' ' ')"
    # sd-bus, libdbus and busctl take the system bus from here: a path
    # where no bus listens, so that no case reaches the machine's own
    # (where a real logind's inhibitors would change what the case sees)
    # unless it starts one of its own with start_system_bus.
    DBUS_SYSTEM_BUS_ADDRESS=unix:path=$E2E_TMP/no-system-bus
    export DBUS_SYSTEM_BUS_ADDRESS
    start_session_bus
    if declare -F setup >/dev/null; then
        setup
    fi
    "case_$name"
    if declare -F teardown >/dev/null; then
        teardown
    fi
    echo "PASS: $name"
}

# Starts a private session bus for the case and exports its address, as a
# desktop session gives one to everything in it. Without a bus, Qt (in the
# dialog and the error boxes) has libdbus autolaunch one where Debian's
# dbus-x11 is installed, and that dbus-launch and dbus-daemon outlive the
# program; nor may a case reach the bus of the desktop it was started from.
# The bus is Debian's session bus but for what it starts and whom it lets
# in. It starts nothing: with no service directories no service (the
# accessibility bus Qt asks for, say) can be activated to outlive the case,
# and its only process ends with the script. It lets every connection in
# without asking whose it is: the program may run as another user than the
# script (nobody, or a user id that no account holds under wayland.sh), and
# dbus-daemon turns away a user id that no account holds, even its own.
# It takes the usual EXTERNAL too, for sd-bus's clients (the idle daemon,
# busctl), which offer nothing else; libdbus's go on to ANONYMOUS where
# EXTERNAL is refused them.
start_session_bus() {
    start_private_bus session
    DBUS_SESSION_BUS_ADDRESS=$PRIVATE_BUS_ADDRESS
    export DBUS_SESSION_BUS_ADDRESS
}

# Starts a private system bus for the case, just like its session bus, and
# exports its address, for a case that puts a stand-in of a system service
# on it; sets SYSTEM_BUS_PID.
start_system_bus() {
    start_private_bus system
    SYSTEM_BUS_PID=$PRIVATE_BUS_PID
    DBUS_SYSTEM_BUS_ADDRESS=$PRIVATE_BUS_ADDRESS
    export DBUS_SYSTEM_BUS_ADDRESS
}

# Starts a bus of the given kind (session or system) as described above;
# sets PRIVATE_BUS_ADDRESS and PRIVATE_BUS_PID.
start_private_bus() {
    require dbus-daemon
    local kind=$1
    local config="$E2E_TMP/$kind-bus.conf" address="$E2E_TMP/$kind-bus.address"
    cat >"$config" <<CONF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>$kind</type>
  <listen>unix:path=$E2E_TMP/$kind-bus</listen>
  <auth>EXTERNAL</auth>
  <auth>ANONYMOUS</auth>
  <allow_anonymous/>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
CONF
    : >"$address"
    # The address comes once the bus listens.
    dbus-daemon --nofork --config-file="$config" --print-address=3 3>"$address" 2>"$E2E_TMP/$kind-bus.log" &
    PRIVATE_BUS_PID=$!
    E2E_PIDS+=("$PRIVATE_BUS_PID")
    wait_until 10 test -s "$address" || fail "the $kind bus did not start: $(cat "$E2E_TMP/$kind-bus.log")"
    PRIVATE_BUS_ADDRESS=$(head -n 1 "$address")
}

# The moment the given seconds (scaled for slow builds, and either may be
# fractional) from now, in nanoseconds of the clock before_deadline reads.
# A loop that waits for something bounds itself by a deadline, never by a
# count of tries: how long a try takes (a screenshot, say) depends on the
# machine's load.
deadline_in() {
    echo $(($(date +%s%N) + $(awk -v s="$1" -v k="$E2E_TIME_SCALE" 'BEGIN { printf "%.0f", s * k * 1e9 }')))
}
before_deadline() {
    [ "$(date +%s%N)" -lt "$1" ]
}

# Polls a command until it succeeds, for at most the given seconds (scaled
# for slow builds). Returns 1 if it never did.
wait_until() {
    local deadline
    deadline=$(deadline_in "$1")
    shift
    until "$@"; do
        before_deadline "$deadline" || return 1
        sleep 0.02
    done
}

# Waits until a file holds at least the given number of lines, for at most
# the given seconds: a launcher's record of what it started, say.
wait_for_lines() {
    wait_until "$3" has_lines "$1" "$2"
}
has_lines() {
    [ -f "$1" ] && [ "$(wc -l <"$1")" -ge "$2" ]
}

# The binary under test.
vantaline_binary() {
    echo "${VANTALINE:?VANTALINE must name the binary under test}"
}

# A private, empty configuration directory for the program; sets INI to the
# settings file's path. Call it directly, not in $(...), or the export is
# lost and the program would use the real configuration.
use_temp_config() {
    export XDG_CONFIG_HOME="$E2E_TMP/config"
    mkdir -p "$XDG_CONFIG_HOME"
    INI="$XDG_CONFIG_HOME/GALVENTRIS.INI"
    export XDG_RUNTIME_DIR="$E2E_TMP/runtime"
    mkdir -p "$XDG_RUNTIME_DIR"
    chmod 0700 "$XDG_RUNTIME_DIR"
}

# Writes the settings file: a bare value becomes the Speed key of [Config];
# "-" removes the file.
store_speed() {
    rm -rf "$INI"
    if [ "$1" != "-" ]; then
        printf '[Config]\nSpeed=%s\n' "$1" >"$INI"
    fi
}

# Fails unless the settings file holds just the given speed, as OK writes
# it into a file that had none.
expect_stored() {
    [ -f "$INI" ] || fail "$2: no settings file was written"
    [ "$(cat "$INI")" = "$(printf '[Config]\nSpeed=%s' "$1")" ] || fail "$2: the file holds: $(cat "$INI")"
}

# Starts Xvfb with one screen of the given geometry (say 640x480x16) on a free
# display number and exports DISPLAY.
start_xvfb() {
    local geometry=$1 numberfile="$E2E_TMP/display.$RANDOM"
    : >"$numberfile"
    Xvfb -displayfd 3 -screen 0 "$geometry" -nolisten tcp -noreset 3>"$numberfile" 2>"$E2E_TMP/xvfb.log" &
    E2E_PIDS+=($!)
    use_display_from "$numberfile" "$E2E_TMP/xvfb.log"
}

# Waits until an X server started with -displayfd has written its display
# number into the file, then exports DISPLAY; fails with the server's log.
use_display_from() {
    local numberfile=$1 log=$2
    wait_until 10 test -s "$numberfile" || fail "the X server did not start: $(tail -n 20 "$log")"
    DISPLAY=":$(head -n 1 "$numberfile")"
    export DISPLAY
    # Run on a Wayland desktop, the program must still see only this
    # server: no compositor named, none in the runtime directory (see
    # use_temp_config), and no session type that sends Qt looking for one.
    unset WAYLAND_DISPLAY XDG_SESSION_TYPE
}

# Starts Xorg with the dummy video driver on a free display (or on the one
# XORG_DISPLAY names, say :7), offering exactly the given modes (say
# 1024x768 800x600 640x480); the first is the desktop's. Every mode runs at
# 50 Hz so that none of the driver's built-in modes fits the sync range and
# sneaks into the list. Exports DISPLAY; sets XORG_PID.
start_xorg_dummy() {
    require Xorg xrandr
    local config="$E2E_TMP/xorg.$RANDOM.conf" numberfile="$E2E_TMP/xorg-display.$RANDOM" mode modelines="" names=""
    for mode in "$@"; do
        local w=${mode%x*} h=${mode#*x}
        local htotal=$((w + 160)) vtotal=$((h + 30))
        local khz=$((htotal * vtotal * 50 / 1000))
        modelines+="    Modeline \"$mode\" $((khz / 1000)).$(printf %03d $((khz % 1000))) $w $((w + 16)) $((w + 80)) $htotal"
        modelines+=" $h $((h + 3)) $((h + 7)) $vtotal -hsync +vsync"$'\n'
        names+=" \"$mode\""
    done
    cat >"$config" <<CONF
Section "ServerFlags"
    Option "AutoAddDevices" "false"
    Option "AutoEnableDevices" "false"
EndSection
Section "Device"
    Identifier "dummy"
    Driver "dummy"
    VideoRam 65536
EndSection
Section "Monitor"
    Identifier "monitor"
    HorizSync 5.0-200.0
    VertRefresh 49.5-50.5
$modelines
EndSection
Section "Screen"
    Identifier "screen"
    Device "dummy"
    Monitor "monitor"
    DefaultDepth 24
    SubSection "Display"
        Depth 24
        Modes $names
    EndSubSection
EndSection
CONF
    [ -e /usr/lib/xorg/modules/drivers/dummy_drv.so ] ||
        fail "Xorg's dummy driver is missing: install the Debian package xserver-xorg-video-dummy"
    : >"$numberfile"
    local chosen=()
    [ -n "${XORG_DISPLAY:-}" ] && chosen=("$XORG_DISPLAY")
    Xorg "${chosen[@]}" -noreset -nolisten tcp -config "$config" -logfile "$E2E_TMP/xorg.$RANDOM.log" -displayfd 3 \
        3>"$numberfile" >"$E2E_TMP/xorg.out" 2>&1 &
    XORG_PID=$!
    E2E_PIDS+=("$XORG_PID")
    use_display_from "$numberfile" "$E2E_TMP/xorg.out"
}

# Starts matchbox-window-manager (title bars with only a close box) and waits
# until it manages the screen.
start_wm() {
    require matchbox-window-manager
    matchbox-window-manager -use_titlebar yes -use_cursor yes >/dev/null 2>&1 &
    E2E_PIDS+=($!)
    wait_until 10 wm_running || fail "the window manager did not start"
}

# Starts mutter, GNOME's window manager, as the X11 window manager with its
# compositor on, on a private session bus, and waits until it manages the
# screen and composites it.
start_mutter() {
    require mutter dbus-daemon
    local bus="$E2E_TMP/mutter-bus.$RANDOM"
    : >"$bus"
    dbus-daemon --session --nofork --nosyslog --print-address=3 3>"$bus" 2>"$E2E_TMP/mutter-bus.log" &
    E2E_PIDS+=($!)
    wait_until 5 test -s "$bus" || fail "the session bus for mutter did not start"
    DBUS_SESSION_BUS_ADDRESS=$(head -n 1 "$bus") mutter --x11 --replace >"$E2E_TMP/mutter.log" 2>&1 &
    E2E_PIDS+=($!)
    wait_until 20 wm_running || fail "mutter did not start: $(tail -n 5 "$E2E_TMP/mutter.log")"
    wait_until 10 compositor_running || fail "mutter's compositor did not start: $(tail -n 5 "$E2E_TMP/mutter.log")"
}

# Starts KWin, KDE's window manager, as the X11 window manager with its
# compositor on, on a private session bus, and waits until it manages the
# screen and composites it. Its settings and caches go to the test's
# directory, not to the home of the user running the tests.
start_kwin_x11() {
    require kwin_x11 dbus-daemon
    local bus="$E2E_TMP/kwin-bus.$RANDOM" home="$E2E_TMP/kwin-home"
    : >"$bus"
    mkdir -p "$home"
    dbus-daemon --session --nofork --nosyslog --print-address=3 3>"$bus" 2>"$E2E_TMP/kwin-bus.log" &
    E2E_PIDS+=($!)
    wait_until 5 test -s "$bus" || fail "the session bus for KWin did not start"
    DBUS_SESSION_BUS_ADDRESS=$(head -n 1 "$bus") HOME="$home" XDG_CACHE_HOME="$home/cache" XDG_DATA_HOME="$home/data" \
        kwin_x11 --replace >"$E2E_TMP/kwin.log" 2>&1 &
    E2E_PIDS+=($!)
    wait_until 20 wm_running || fail "KWin did not start: $(tail -n 5 "$E2E_TMP/kwin.log")"
    wait_until 10 compositor_running || fail "KWin's compositor did not start: $(tail -n 5 "$E2E_TMP/kwin.log")"
}

# Whether a compositing manager owns the screen's compositor selection.
compositor_running() {
    require_probe x11_probe
    x11_probe compositor >/dev/null
}

wm_running() {
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'
}

# The first visible window whose name matches, other than the window given
# second if any; prints its id, or nothing.
visible_window() {
    local name=$1 except=${2:-none} ids
    # xdotool's status is 1 when nothing matches, which is an answer here.
    ids=$(xdotool search --onlyvisible --name "$name" 2>/dev/null) || :
    grep -vx "$except" <<<"$ids" | head -n 1 || :
}

# Waits until a visible window whose name matches appears, other than the
# window given second if any; prints its id.
wait_for_window() {
    wait_until 10 window_appeared "$@" || return 1
    echo "$WINDOW_FOUND"
}
window_appeared() {
    WINDOW_FOUND=$(visible_window "$@")
    [ -n "$WINDOW_FOUND" ]
}

# Saves a picture of the whole screen, every monitor, as PNG.
screenshot() {
    require xwd
    xwd -root -silent >"$E2E_TMP/shot.xwd" || fail "no screenshot could be taken"
    convert "xwd:$E2E_TMP/shot.xwd" "$1"
}

# Waits for a child process of this script to end within a number of
# seconds and sets EXIT_STATUS to its exit status; returns 1 if it is still
# running then. Call it directly, not in $(...): a subshell cannot wait for
# its parent's children.
wait_exit() {
    local pid=$1 seconds=${2:-5}
    wait_until "$seconds" process_gone "$pid" || return 1
    EXIT_STATUS=0
    wait "$pid" || EXIT_STATUS=$?
}

# Whether a process has ended (an unreaped one has too).
process_gone() {
    local stat
    stat=$(ps -o stat= -p "$1" 2>/dev/null) || return 0
    [ "${stat:0:1}" = Z ]
}

# Fails unless the child process ends within the seconds given (5 unless
# said) with the status given (0 unless said); the label and what it wrote
# say which.
expect_ends() {
    local pid=$1 label=$2 seconds=${3:-5} errors=${4:-} status=${5:-0}
    wait_exit "$pid" "$seconds" || fail "still running $seconds s after $label"
    [ "$EXIT_STATUS" -eq "$status" ] ||
        fail "ended with status $EXIT_STATUS after $label${errors:+; it wrote: $(cat "$errors" 2>/dev/null)}"
}

# Fails unless the process is still running.
expect_running() {
    local pid=$1 label=$2
    process_gone "$pid" && fail "ended: $label"
    return 0
}

# Starts the saver (vantaline /S) in the background, sets SAVER_PID and
# SAVER_WINDOW, and waits until its window shows a frame.
start_saver() {
    launch_saver "$@"
    wait_for_frames 0
}

# The same without waiting for a frame: returns as soon as the window is up.
launch_saver() {
    start_bare_saver "$@"
    find_saver_window
}

# Waits for the saver's window to appear and sets SAVER_WINDOW to it.
find_saver_window() {
    SAVER_WINDOW=$(wait_for_window '^ Vantaline$') || fail "the saver window did not appear: $(saver_errors)"
}

# Starts the saver without waiting for its window; sets SAVER_PID.
start_bare_saver() {
    program_command /S "$@"
    "${PROGRAM_COMMAND[@]}" 2>>"$E2E_TMP/saver.err" &
    SAVER_PID=$!
    E2E_PIDS+=("$SAVER_PID")
}

# Sets PROGRAM_COMMAND to the command line that runs the program under test
# with the given arguments, as the back-end's session runs it: here, with
# the test's mark (see PROGRAM) in the caller's environment. wayland.sh
# runs it as the session's user instead.
program_command() {
    PROGRAM_COMMAND=("${PROGRAM[@]}" "$(vantaline_binary)" "$@")
}

# Waits until the saver has drawn the given number of frames from now (0:
# until its window shows one). Frames are the saver's own clock: a test that
# must give the saver time to act on something waits for frames, never for
# a time. A saver that ended meanwhile fails the test.
wait_for_frames() {
    require_probe frame_wait
    local count=$1 status=0
    frame_wait "$SAVER_WINDOW" "$count" "$(awk -v k="$E2E_TIME_SCALE" 'BEGIN { print 10 * k }')" 2>"$E2E_TMP/frame_wait.err" ||
        status=$?
    case $status in
    0) ;;
    3) fail "the saver's window went away waiting for $count frames: $(saver_errors)" ;;
    *) fail "no $count frames from the saver: $(cat "$E2E_TMP/frame_wait.err"); it wrote: $(saver_errors)" ;;
    esac
}

# What the saver wrote on standard error.
saver_errors() {
    if [ -e "$E2E_TMP/saver.err" ]; then cat "$E2E_TMP/saver.err"; fi
}

expect_saver_running() {
    expect_running "$SAVER_PID" "$*; it wrote: $(saver_errors)"
}

# Fails unless the saver ends with status 0 within the seconds given (5
# unless said) after what the label names.
expect_saver_ends() {
    expect_ends "$SAVER_PID" "$1" "${2:-5}" "$E2E_TMP/saver.err"
}

# The same with status 1: the end of a run in which a failure was reported.
expect_saver_fails() {
    expect_ends "$SAVER_PID" "$1" "${2:-5}" "$E2E_TMP/saver.err" 1
}

# Fails if the saver wrote anything on standard error.
expect_no_saver_errors() {
    [ ! -s "$E2E_TMP/saver.err" ] || fail "the saver reported: $(saver_errors)"
}

# Moves the pointer and waits until the server has moved it. The saver then
# has the movement waiting for it; it acts on it before the frame after the
# next (wait_for_frames 2).
move_pointer() {
    local x=$1 y=$2
    xdotool mousemove "$x" "$y"
    wait_until 5 pointer_at "$x" "$y" || fail "the pointer did not move to $x,$y"
}
pointer_at() {
    [ "$(xdotool getmouselocation | sed -n 's/^x:\([0-9-]*\) y:\([0-9-]*\) .*/\1 \2/p')" = "$1 $2" ]
}

# Whether the pointer's cursor is shown or hidden where it is now.
cursor_is() {
    require_probe cursor_state
    [ "$(cursor_state)" = "$1" ]
}

# The mode of the first output in use that monitor_layout lists (say
# 640x480): on a server of one monitor, the saver's.
monitor_mode() {
    local geometry
    geometry=$(monitor_layout | awk 'NR == 1 { print $2 }')
    echo "${geometry%%+*}"
}

# The screen's size, as xrandr reports it (say 1024x768). The saver changes
# only its monitor's mode: the screen keeps its size.
current_mode() {
    local out
    out=$(xrandr --current) || fail "xrandr cannot read the screen"
    sed -n 's/.*current \([0-9]*\) x \([0-9]*\).*/\1x\2/p' <<<"$out"
}

# Every output in use with its geometry, one "NAME WxH+X+Y" a line, sorted.
monitor_layout() {
    local out
    out=$(xrandr --current) || fail "xrandr cannot read the screen"
    sed -n 's/^\([A-Za-z0-9-]*\) connected \(primary \)\{0,1\}\([0-9]*x[0-9]*+[0-9]*+[0-9]*\).*/\1 \3/p' <<<"$out" | sort
}

# Turns on another output of the dummy driver at the given mode (1024x768
# unless said), placed by the xrandr options given (say --right-of DUMMY1).
plug_monitor() {
    local output=$1 mode=1024x768
    shift
    if [[ ${1:-} =~ ^[0-9]+x[0-9]+$ ]]; then
        mode=$1
        shift
    fi
    # Adding a mode the output lists already is refused, and is no harm.
    xrandr --addmode "$output" "$mode" 2>/dev/null || :
    xrandr --output "$output" --mode "$mode" "$@" || fail "xrandr could not turn on $output at $mode"
    # The driver reports the output connected only once it has been asked.
    xrandr >/dev/null
}

# Waits up to the given seconds for the outputs to be as monitor_layout
# gives them, or for the first monitor to be in the given mode (say
# 640x480).
wait_for_layout() {
    local wanted=$1 seconds=$2
    wait_until "$seconds" layout_is "$wanted"
}
layout_is() {
    [ "$(monitor_layout)" = "$1" ] || [ "$(monitor_mode)" = "$1" ]
}

# The running processes of the program that this test started (the saver,
# the dialog, the guardian the saver starts): every one of them carries this
# test's mark in its environment, which nothing else here has.
program_processes() {
    local environ pid stat
    # grep answers 1 when no process has the mark, and 2 as some of the
    # processes it read ended meanwhile.
    for environ in $(grep -slzxF "$E2E_MARK" /proc/[0-9]*/environ || :); do
        pid=${environ#/proc/}
        pid=${pid%/environ}
        stat=$(ps -o stat= -p "$pid" 2>/dev/null) || continue
        [ "${stat:0:1}" = Z ] || echo "$pid"
    done
}
E2E_MARK="VANTALINE_E2E_RUN=$E2E_TMP"

# The start of a command line that runs the program with the test's mark
# and with the default action for SIGINT back: background jobs of a script
# start with it ignored, as a terminal's Ctrl+C would never reach them.
PROGRAM=(env --default-signal=INT "$E2E_MARK")

# The saver's guardian: the process of the program other than the saver.
guardian_pid() {
    program_processes | grep -vx "$SAVER_PID" | head -n 1
}
guardian_running() {
    [ -n "$(guardian_pid)" ]
}

# Fails unless, within a few seconds, no process of the program is left.
expect_nothing_left() {
    wait_until 5 nothing_left ||
        fail "$*: still running after the end: $(ps -o pid,stat,args -p "$(program_processes | paste -sd,)")"
}
nothing_left() {
    [ -z "$(program_processes)" ]
}

# The area of a 640x480 screen that the picture's 200x200 box of the
# 260x210 drawing surface covers once stretched: the stretch samples each
# screen pixel's centre, so the box's columns 30 to 229 land on screen
# columns 74 to 565, and its rows 5 to 204 on screen rows 11 to 468.
PICTURE_BOX=492x458+74+11

# Run before starting a saver that the test will crash from outside (SIGSEGV,
# SIGABRT): the sanitizers' own handlers for those signals would report
# and end the process themselves, and a signal that lands while they hold
# their allocator's lock leaves them waiting for it forever. The test is
# about the death, so the signal keeps its default action.
let_crash_signals_kill() {
    export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}handle_segv=0:handle_abort=0"
}

# How many pixels of the given colour (#RRGGBB) the given part (WxH+X+Y)
# of a picture shows.
colour_pixels() {
    convert "$1" -crop "$2" +repage -alpha off -depth 8 -format %c histogram:info:- |
        awk -v colour="$3" '{ for (i = 2; i <= NF; i++) if (toupper($i) == toupper(colour)) n += $1 } END { print n + 0 }'
}

# The bounding box of everything not black in a picture: "WxH+X+Y".
content_box() {
    convert "$1" -bordercolor black -border 1 -format '%@' info: | awk -F'[x+]' '{ printf "%dx%d+%d+%d\n", $1, $2, $3 - 1, $4 - 1 }'
}

# The colours of a picture other than black, each reduced to the 5-6-5 bits
# a 16-bit display keeps, one "r g b" a line, sorted and unique.
colours_565() {
    convert "$1" -depth 8 -format %c histogram:info:- \
        | sed -n 's/^ *[0-9]*: *( *\([0-9]*\), *\([0-9]*\), *\([0-9]*\).*/\1 \2 \3/p' \
        | awk '{ r = int($1 / 8); g = int($2 / 4); b = int($3 / 8); if (r || g || b) print r, g, b }' | sort -u
}

# Fails unless a picture (of a 640x480 screen, or the part of a larger one
# given as WxH+X+Y) holds the ring as the saver draws it: about 492x457
# pixels, centred, wider than high.
expect_ring_on() {
    local picture=$1 geometry=${2:-} crop="$E2E_TMP/ring-crop.png" w h x y
    if [ -n "$geometry" ]; then
        convert "$picture" -crop "$geometry" +repage "$crop"
        picture=$crop
    fi
    IFS='x+' read -r w h x y <<<"$(content_box "$picture")"
    [ "$w" -ge 470 ] && [ "$w" -le 500 ] && [ "$h" -ge 435 ] && [ "$h" -le 465 ] && [ "$w" -gt "$h" ] ||
        fail "no ring${geometry:+ on the monitor at $geometry}: the picture covers ${w}x$h+$x+$y"
    [ $(((2 * x + w) / 2 - 320)) -ge -4 ] && [ $(((2 * x + w) / 2 - 320)) -le 4 ] &&
        [ $(((2 * y + h) / 2 - 240)) -ge -4 ] && [ $(((2 * y + h) / 2 - 240)) -le 4 ] ||
        fail "the ring${geometry:+ on the monitor at $geometry} is off centre: ${w}x$h+$x+$y"
}

# Whether a screenshot taken now shows the ring on the monitor at the given
# geometry. Under a compositing window manager the screen shows a frame
# some time after the server has it: a test waits for this first.
ring_shows_on() {
    screenshot "$E2E_TMP/ring-now.png"
    (expect_ring_on "$E2E_TMP/ring-now.png" "$1") 2>/dev/null
}

# Fails unless no monitor in a screenshot shows anything of the desktop
# (of the colour given third, #RRGGBB), the monitor named second
# shows the ring, upright, centred and in the picture's colours, and every
# other monitor is black. The monitors are given last, one "NAME WxH+X+Y" a
# line. The ring's bounds are those of a 640x480 screen, scaled to the
# monitor's size.
expect_dark_with_ring_on() {
    local shot=$1 ring=$2 desktop=$3 layout=$4 name geometry box w h x y out_w out_h strange
    local picture="$E2E_DIR/../../saver/Picture.bmp" crop="$E2E_TMP/ring-monitor.png"
    grep -q "^$ring " <<<"$layout" || fail "no monitor $ring in: $(tr '\n' ' ' <<<"$layout")"
    while read -r name geometry; do
        # The screen of an X server may reach beyond its monitors: only
        # what a monitor shows counts.
        [ "$(colour_pixels "$shot" "$geometry" "$desktop")" = 0 ] || fail "the desktop shows on $name ($geometry)"
        if [ "$name" != "$ring" ]; then
            [ "$(convert "$shot" -crop "$geometry" +repage -alpha off -format '%[max]' info:)" = 0 ] ||
                fail "$name ($geometry) is not black"
            continue
        fi
        convert "$shot" -crop "$geometry" +repage "$crop"
        box=$(content_box "$crop")
        IFS='x+' read -r w h x y <<<"$box"
        IFS='x+' read -r out_w out_h _ _ <<<"$geometry"
        echo "ring on $name ($geometry): $box"
        [ "$w" -ge $((470 * out_w / 640)) ] && [ "$w" -le $((500 * out_w / 640)) ] &&
            [ "$h" -ge $((435 * out_h / 480)) ] && [ "$h" -le $((465 * out_h / 480)) ] && [ "$w" -gt "$h" ] ||
            fail "the ring on $name covers $box"
        local slack=$((4 * out_w / 640))
        [ $(((2 * x + w) / 2 - out_w / 2)) -ge -"$slack" ] && [ $(((2 * x + w) / 2 - out_w / 2)) -le "$slack" ] &&
            [ $(((2 * y + h) / 2 - out_h / 2)) -ge -"$slack" ] && [ $(((2 * y + h) / 2 - out_h / 2)) -le "$slack" ] ||
            fail "the ring on $name is off centre: $box"
        strange=$(comm -13 <(colours_565 "$picture") <(colours_565 "$crop") | wc -l)
        [ "$strange" -le 4 ] || fail "$strange colours on $name that are not the picture's"
        [ "$(colours_565 "$crop" | wc -l)" -ge 40 ] || fail "too few of the picture's colours on $name"
    done <<<"$layout"
}

# The ids of the error boxes the program shows (titled "Vantaline", without
# the leading blank of the saver's and the dialog's windows), one a line.
message_boxes() {
    local tree
    tree=$(xwininfo -root -tree) || fail "xwininfo cannot read the window tree"
    awk '/"Vantaline": \(/ { print $1 }' <<<"$tree"
}

# Waits up to the given seconds (5 unless said) for an error box and sets
# MESSAGE_BOX to its id; returns 1 if none appeared.
wait_for_message_box() {
    wait_until "${1:-5}" message_box_shown
}
message_box_shown() {
    MESSAGE_BOX=$(message_boxes | head -n 1)
    [ -n "$MESSAGE_BOX" ]
}

# Fails unless no error box is left within a second.
expect_no_message_box() {
    wait_until 1 no_message_box || fail "an error box is still there: $*"
}
no_message_box() {
    [ -z "$(message_boxes)" ]
}
