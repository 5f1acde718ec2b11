#!/usr/bin/env bash
# At speed 64 every tick is a quarter turn: a second of screenshots shows
# exactly four pictures, the upright one and its three quarter turns, and
# the picture moves on from one shot to the next anticlockwise.
source "$(dirname "$0")/lib.sh"
require_probe screen_shots

# The lit pixels of a shot's picture box (the 200x200 box of the 260x210
# drawing surface, stretched to 640x480), averaged into an 8x8 grid: 64
# numbers. A quarter turn of the picture turns this grid a quarter.
grid() {
    convert "$1" -colorspace gray -threshold 10% -crop "$PICTURE_BOX" +repage -scale '8x8!' -depth 8 gray:- |
        od -An -v -tu1 | tr -s ' \n' ' '
}

# How many quarter turns anticlockwise the second grid is from the first:
# the turn of the first that comes nearest, if clearly nearer than any other.
quarters_from() {
    awk -v a="$1" -v b="$2" 'BEGIN {
        n = 8; split(a, A, " "); split(b, B, " ")
        for (k = 0; k < 4; k++) {
            d[k] = 0
            for (r = 0; r < n; r++) for (c = 0; c < n; c++) {
                # Turn the first grid k quarters anticlockwise: cell (r, c)
                # comes from (c, n-1-r) of the grid one quarter before.
                rr = r; cc = c
                for (i = 0; i < k; i++) { t = rr; rr = cc; cc = n - 1 - t }
                x = A[rr * n + cc + 1] - B[r * n + c + 1]
                d[k] += x * x
            }
        }
        best = 0
        for (k = 1; k < 4; k++) if (d[k] < d[best]) best = k
        for (k = 0; k < 4; k++) if (k != best && d[k] < 2 * d[best] + 1000) { print "unclear"; exit }
        print best
    }'
}

# The upright picture (speed 256 is speed 0), then 60 shots 20 ms apart at
# speed 64: about 20 ticks.
setup() {
    start_xvfb 640x480x16
    use_temp_config
    store_speed 256
    start_saver
    screen_shots 1 0 "$E2E_TMP/upright" >/dev/null || fail "no screenshot"
    xdotool key space
    expect_saver_ends "a key"
    upright=$(identify -format %# "$E2E_TMP/upright1.ppm")
    upright_grid=$(grid "$E2E_TMP/upright1.ppm")

    store_speed 64
    start_saver
    screen_shots 60 20 "$E2E_TMP/shot" >"$E2E_TMP/times" || fail "no screenshots"
    expect_saver_running "while turning"
    xdotool key space
    expect_saver_ends "a key"
    signatures=$(for i in $(seq 60); do identify -format '%#\n' "$E2E_TMP/shot$i.ppm"; done)
    echo "$signatures" | sort | uniq -c
}

# The quarter turns of the four pictures seen, from the upright one; sets
# the array QUARTERS, by signature.
declare -A QUARTERS
quarter_turns() {
    local sig i
    for sig in $(echo "$signatures" | sort -u); do
        i=$(echo "$signatures" | grep -nx "$sig" | head -n 1 | cut -d: -f1)
        QUARTERS[$sig]=$(quarters_from "$upright_grid" "$(grid "$E2E_TMP/shot$i.ppm")")
    done
    echo "quarter turns: ${QUARTERS[*]}"
}

case_at_speed_64_it_shows_the_upright_ring_and_its_three_quarter_turns() {
    local count
    count=$(echo "$signatures" | sort -u | wc -l)
    [ "$count" -eq 4 ] || fail "$count different pictures instead of the four quarter turns"
    echo "$signatures" | grep -q "$upright" || fail "the upright picture was never shown"
    quarter_turns
    [ "$(printf '%s\n' "${QUARTERS[@]}" | sort -u | tr -d '\n')" = 0123 ] ||
        fail "the four pictures are not the upright one and its three quarter turns: ${QUARTERS[*]}"
}

# Ticks are at least 60 ms apart, so between two shots less than 120 ms
# apart (from the first's request to the second's answer) at most two ticks
# fell: the picture moved on by one or two quarters anticlockwise, never
# three. Shots further apart, on a busy machine, prove nothing either way.
case_each_tick_turns_it_a_quarter_anticlockwise() {
    local steps sig
    quarter_turns
    [ "${#QUARTERS[@]}" -eq 4 ] || fail "not four pictures to follow: ${QUARTERS[*]}"
    steps=$(for sig in $signatures; do echo "${QUARTERS[$sig]}"; done | paste -d' ' "$E2E_TMP/times" - | awk '
        NR > 1 && $4 != q && $3 - start < 120 {
            turn = ($4 - q + 4) % 4
            if (turn == 3) clockwise = clockwise " " q "->" $4
            else if (turn == 1) single++
        }
        { q = $4; start = $2 }
        END { printf "%d%s\n", single, clockwise }')
    echo "single quarter steps, then any clockwise ones: $steps"
    [ "${steps#* }" = "$steps" ] || fail "the picture turned a quarter clockwise between shots:${steps#* }"
    [ "$steps" -ge 8 ] || fail "only $steps single quarter turns anticlockwise seen between close shots"
}

run_case "$@"
