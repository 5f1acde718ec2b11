#!/usr/bin/env bash
# The running saver in a headless sway (1280x960 output), measured from
# outside: CPU over 10 s of steady state and peak RSS, natively through
# SDL's Wayland driver (its window surface through GL: Mesa's llvmpipe on a
# machine without a GPU) and through XWayland (SDL's X11 driver, no GL).
# Run as root: the session runs as an unprivileged user (see
# tests/e2e/wayland.sh). bench/saver_running.sh gives the Xvfb figures.
bench_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
top=$(cd "$bench_dir/.." && pwd)
export VANTALINE=${VANTALINE:-$top/build/vantaline}
[ -x "$VANTALINE" ] || { echo "build first (scripts/run or scripts/test), or set VANTALINE" >&2; exit 1; }
VNC_KEYS="$(dirname "$VANTALINE")/tests/probes/vnc_keys"
export VNC_KEYS
[ -x "$VNC_KEYS" ] || { echo "$VNC_KEYS is missing: build the project with its tests" >&2; exit 1; }
source "$top/tests/e2e/lib.sh"
source "$top/tests/e2e/wayland.sh"

start_sway
start_xwayland
# Where XWayland believes the pointer is (see tests/e2e/wayland_saver.sh).
pointer_set 640 480
printf '[Config]\nSpeed=6\n' >"$INI"
ticks=$(getconf CLK_TCK)
for path in native xwayland; do
    WL_X=0
    [ "$path" = xwayland ] && WL_X=1
    export WL_X
    start_wl_saver
    sleep 2
    read -r u0 s0 < <(awk '{ print $14, $15 }' "/proc/$WL_PID/stat")
    sleep 10
    read -r u1 s1 < <(awk '{ print $14, $15 }' "/proc/$WL_PID/stat")
    peak=$(awk '/VmHWM/ { print $2 }' "/proc/$WL_PID/status")
    mesa=no
    grep -q '_dri\.so' "/proc/$WL_PID/maps" && mesa=yes
    kill -TERM "$WL_PID"
    expect_program_ends "SIGTERM"
    cpu=$(awk -v d=$((u1 + s1 - u0 - s0)) -v t="$ticks" 'BEGIN { printf "%.2f", d / t / 10 * 100 }')
    echo "$path, $WL_OUTPUT_SIZE output: CPU $cpu % of one core over 10 s, peak RSS $((peak / 1024)) MB ($peak kB)," \
        "Mesa's driver mapped: $mesa"
done
