#!/usr/bin/env bash
# The running saver and its guardian are X clients on XCB alone: neither
# maps SDL, Xlib or any sound library.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/guardian_helpers.sh"
source "$(dirname "$0")/x11_helpers.sh"
use_temp_config

start_xorg_dummy 1024x768 800x600 640x480
start_saver
guardian=$(program_processes screen-guardian)
[ -n "$guardian" ] || fail "no guardian runs beside the saver"
for pid in "$SAVER_PID" $guardian; do
    name=$(cat "/proc/$pid/comm")
    mapped=$(grep -oE '[^/ ]*(SDL2|libX11\.so|asound|pulse|sndfile|vorbis|FLAC|opus|jack|pipewire)[^/ ]*$' \
        "/proc/$pid/maps" | sort -u || true)
    [ -z "$mapped" ] || fail "$name maps $(echo $mapped)"
    grep -q 'libxcb\.so' "/proc/$pid/maps" || fail "$name maps no XCB at all"
    echo "$name: $(grep -oE '[^/ ]*\.so[^/ ]*$' "/proc/$pid/maps" | sort -u | tr '\n' ' ')"
done
xdotool key Shift_L
expect_saver_ends "a key"
