#!/usr/bin/env bash
# At speed 64 every tick is a quarter turn: a second of screenshots shows
# exactly the four quarter-turn orientations, the upright one among them,
# and nothing in between.
source "$(dirname "$0")/lib.sh"

start_xvfb 640x480x16
use_temp_config
printf '[Config]\nSpeed=256\n' >"$INI"
start_saver
screenshot "$E2E_TMP/upright.png"
xdotool key space
expect_saver_ends "a key"
upright=$(identify -format %# "$E2E_TMP/upright.png")

printf '[Config]\nSpeed=64\n' >"$INI"
start_saver
for i in $(seq 24); do
    screenshot "$E2E_TMP/shot$i.png"
done
expect_saver_running "while turning"
signatures=$(for i in $(seq 24); do identify -format '%#\n' "$E2E_TMP/shot$i.png"; done | sort | uniq -c)
echo "$signatures"
count=$(echo "$signatures" | wc -l)
[ "$count" -ge 2 ] && [ "$count" -le 4 ] || fail "$count different pictures instead of the four quarter turns"
echo "$signatures" | grep -q "$upright" || fail "the upright picture was never shown"
xdotool key space
expect_saver_ends "a key"
