#!/usr/bin/env bash
# The saver's frames reach the screen through the Present extension at the
# vertical blank: an outside client that selects the saver window's Present
# events sees, over 5 s, one pixmap present for each 60 ms tick, each at an
# MSC of its own, in Copy or Flip mode, none skipped; and the blank costs
# the saver no wake of its own.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/x11_helpers.sh"

# Watches the presents of a saver on an Xvfb of the given geometry.
expect_frames_at_the_blank() {
    local geometry=$1 count others gaps smallest median
    start_xvfb "$geometry"
    use_temp_config
    store_speed 6
    start_saver
    x11_probe present-watch 5 "$SAVER_WINDOW" >"$E2E_TMP/presents" || fail "the Present watcher failed"
    expect_saver_running "while its presents were watched"
    xdotool key Shift_L
    expect_saver_ends "a key"

    count=$(wc -l <"$E2E_TMP/presents")
    echo "$count presents over 5 s at $geometry: $(awk '{ print $1, $2 }' "$E2E_TMP/presents" | sort | uniq -c | tr -s ' \n' ' ')"
    others=$(awk '$1 != "pixmap" || ($2 != "copy" && $2 != "flip")' "$E2E_TMP/presents" | head -n 3)
    [ -z "$others" ] || fail "presents that are not pixmaps shown by copy or flip: $others"
    # No tick can come sooner than 60 ms after the one before: at most one
    # present for each tick that fits in the 5 s, and most ticks present.
    [ "$count" -le 85 ] || fail "$count presents in 5 s: more than one a tick"
    [ "$count" -ge 40 ] || fail "only $count presents in 5 s, for about 83 ticks"
    # Each at its own MSC, the MSC going up by three or four (60 ms at 60 Hz)
    # from one to the next in the middle of the run.
    gaps=$(awk 'NR > 1 { print $4 - msc } { msc = $4 }' "$E2E_TMP/presents")
    smallest=$(sort -n <<<"$gaps" | head -n 1)
    [ "$smallest" -ge 1 ] || fail "two presents completed at the same MSC: gaps $(tr '\n' ' ' <<<"$gaps")"
    median=$(sort -n <<<"$gaps" | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }')
    [ "$median" -ge 3 ] && [ "$median" -le 5 ] || fail "the median MSC step is $median, not one tick's 3 or 4"
    echo "MSC steps: $(sort -n <<<"$gaps" | uniq -c | tr -s ' \n' ' ')"
}

case_frames_go_out_at_the_vertical_blank_at_640x480x16() { expect_frames_at_the_blank 640x480x16; }
case_frames_go_out_at_the_vertical_blank_at_1024x768x24() { expect_frames_at_the_blank 1024x768x24; }

# The times a process's threads went to sleep of their own accord.
sleeps_of() {
    cat "/proc/$1"/task/*/status | awk '/^voluntary_ctxt_switches/ { s += $2 } END { print s + 0 }'
}

# A tick wakes the saver once: the news that a frame went out at the blank
# waits for the next tick instead of waking it a second time. Over 5 s of
# frames it sleeps no more than once a tick, and a few more. A busy machine
# makes for fewer ticks, and fewer sleeps, never more.
case_a_tick_wakes_the_saver_once() {
    local start before after elapsed presents ticks
    start_xvfb 640x480x16
    use_temp_config
    store_speed 6
    start_saver
    start=$(date +%s%N)
    before=$(sleeps_of "$SAVER_PID")
    x11_probe present-watch 5 "$SAVER_WINDOW" >"$E2E_TMP/presents" || fail "the Present watcher failed"
    after=$(sleeps_of "$SAVER_PID")
    elapsed=$((($(date +%s%N) - start) / 1000000))
    expect_saver_running "while its presents were watched"
    xdotool key Shift_L
    expect_saver_ends "a key"
    # A saver whose frames were held back would sleep once a tick too.
    presents=$(wc -l <"$E2E_TMP/presents")
    [ "$presents" -ge 40 ] || fail "only $presents presents in 5 s, for about 83 ticks"
    ticks=$((elapsed / 60 + 1))
    echo "$((after - before)) sleeps over $elapsed ms ($ticks ticks at most), $presents presents"
    [ $((after - before)) -le $((ticks + ticks / 4 + 3)) ] \
        || fail "$((after - before)) sleeps over $elapsed ms: more than one a tick ($ticks at most)"
}

run_case "$@"
