#!/usr/bin/env bash
# The running saver in a headless sway (one 1280x960 output), measured from
# outside: natively (the Wayland back-end) and through XWayland (the X11
# back-end, with no Wayland compositor in reach), 3 rounds of 10 s of steady
# state each, turning at the default speed. The CPU counted is the saver's
# own plus sway's, which scales the frames, plus XWayland's on its path;
# then the saver's peak RSS and whether it maps GL.
# Run as root: the session runs as a user of its own (see
# tests/e2e/wayland.sh). bench/saver_running.sh gives the Xvfb figures.
bench_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
top=$(cd "$bench_dir/.." && pwd)
export VANTALINE=${VANTALINE:-$top/build/vantaline}
[ -x "$VANTALINE" ] || { echo "build first (scripts/run or scripts/test), or set VANTALINE" >&2; exit 1; }
VNC_KEYS="$(dirname "$VANTALINE")/tests/probes/vnc_keys"
export VNC_KEYS
[ -x "$VNC_KEYS" ] || { echo "$VNC_KEYS is missing: build the project with its tests" >&2; exit 1; }
source "$top/tests/e2e/lib.sh"
export WL_ACCOUNT=1
source "$top/tests/e2e/wayland.sh"
rounds=${ROUNDS:-3}
seconds=${SECONDS_A_ROUND:-10}

start_sway
start_xwayland
store_speed 6
ticks=$(getconf CLK_TCK)
# wlroots starts XWayland as a grandchild; the account is this run's alone.
xwayland=$(pgrep -u "$WL_UID" -x Xwayland) || fail "no Xwayland of this session"

cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }

echo "load average before: $(cut -d' ' -f1-3 /proc/loadavg)"
for round in $(seq "$rounds"); do
    for path in native xwayland; do
        WL_PICTURE=HEADLESS-1
        if [ "$path" = native ]; then
            start_bare_saver
            WL_SHELL=xdg_shell wait_for_ring HEADLESS-1
        else
            # XWayland starts the pointer at the output's centre.
            pointer_set 640 480
            WAYLAND_DISPLAY="" WL_X=1 start_bare_saver
            WL_SHELL=xwayland wait_for_ring HEADLESS-1
        fi
        sleep 2
        s0=$(cpu_ticks "$SAVER_PID") c0=$(cpu_ticks "$WL_SWAY_PID") x0=$(cpu_ticks "$xwayland")
        sleep "$seconds"
        s1=$(cpu_ticks "$SAVER_PID") c1=$(cpu_ticks "$WL_SWAY_PID") x1=$(cpu_ticks "$xwayland")
        peak=$(awk '/VmHWM/ { print $2 }' "/proc/$SAVER_PID/status")
        gl=no
        grep -qE 'libEGL|libGL' "/proc/$SAVER_PID/maps" && gl=yes
        kill -TERM "$SAVER_PID"
        expect_saver_ends "SIGTERM" 10
        percent() { awk -v d="$1" -v t="$ticks" -v s="$seconds" 'BEGIN { printf "%.2f", d / t / s * 100 }'; }
        saver=$(percent $((s1 - s0))) sway=$(percent $((c1 - c0))) xw=$(percent $((x1 - x0)))
        total=$(awk -v a="$saver" -v b="$sway" -v c="$xw" -v p="$path" 'BEGIN { printf "%.2f", a + b + (p == "xwayland" ? c : 0) }')
        echo "round $round, $path: saver $saver %, sway $sway %, Xwayland $xw % of one core; counted $total %;" \
            "peak RSS $((peak / 1024)).$((peak % 1024 * 10 / 1024)) MB ($peak kB); GL mapped: $gl"
    done
done
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
