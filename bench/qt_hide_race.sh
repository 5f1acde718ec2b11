#!/usr/bin/env bash
# How often a Qt window's hide crashes the process on Wayland: ROUNDS runs
# (5 unless said) of SECONDS_A_ROUND seconds (20) of show, paint and hide,
# hiding at once and hiding between frames, in a headless sway, with every
# core kept busy as a loaded CI machine's are. Prints each run's end and the
# crashes counted. Run as root: the session runs as a user of its own (see
# tests/e2e/wayland.sh).
bench_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
top=$(cd "$bench_dir/.." && pwd)
build=${BUILD:-$top/build}
race="$build/bench/qt_hide_race"
[ -x "$race" ] || { echo "$race is missing: build the project with VANTALINE_BENCH=ON" >&2; exit 1; }
export VANTALINE=${VANTALINE:-$build/vantaline}
VNC_KEYS="$build/tests/probes/vnc_keys"
export VNC_KEYS
source "$top/tests/e2e/lib.sh"
source "$top/tests/e2e/wayland.sh"
rounds=${ROUNDS:-5}
seconds=${SECONDS_A_ROUND:-20}

# The race runs without input devices.
WL_NO_INPUT=1 start_sway
# The harness's cleanup ends these with the session.
for _ in $(seq "$(nproc)"); do
    yes >/dev/null &
    E2E_PIDS+=("$!")
done

for way in plain between; do
    crashes=0
    for round in $(seq "$rounds"); do
        status=0
        output=$(QT_QPA_PLATFORM=wayland as_user "$race" "$way" "$seconds" 2>&1) || status=$?
        [ "$status" -eq 0 ] || crashes=$((crashes + 1))
        echo "$way, round $round: status $status: $(tail -n 1 <<<"$output")"
    done
    echo "$way: $crashes crashes in $rounds runs of $seconds s"
done
