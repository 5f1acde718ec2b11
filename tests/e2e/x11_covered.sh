#!/usr/bin/env bash
# With two monitors, a window that comes over one of the saver's windows
# while it runs is covered again before the saver's next frame: WINDOW=raised
# raises an ordinary window of the window manager's (matchbox) above the
# cover of the second monitor, WINDOW=override maps an override-redirect
# one (a notification's, a menu's) there. The saver keeps running.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/monitors.sh"
source "$(dirname "$0")/x11_helpers.sh"
use_temp_config
printf '[Config]\nSpeed=6\n' >"$INI"

start_monitors 2
start_wm
case ${WINDOW:?WINDOW must be raised or override} in
raised)
    "$probe" window 1200 200 400 300 other >"$E2E_TMP/other" &
    E2E_PIDS+=($!)
    other=$(wait_for_window '^other$') || fail "the other window did not appear"
    ;;
override) ;;
*) fail "WINDOW is $WINDOW" ;;
esac
xdotool mousemove 300 300
start_saver
saver=$(saver_window_id)
for round in 1 2 3; do
    if [ "$WINDOW" = raised ]; then
        outcome=$("$probe" raise-watch "$other" "$saver") || fail "round $round: the raised window stayed on top: $outcome"
    else
        outcome=$("$probe" map-watch 1100 100 300 200 "$saver") || fail "round $round: the mapped window stayed on top: $outcome"
    fi
    echo "round $round: $outcome"
    frames=$(awk '{ print $3 }' <<<"$outcome")
    [ "$frames" -le 1 ] || fail "round $round: $frames frames went by before the window was covered"
    desktop_screenshot "$E2E_TMP/covered.png"
    expect_no_white "$E2E_TMP/covered.png" "round $round, after it was covered"
    expect_no_desktop "$E2E_TMP/covered.png" "round $round"
done
expect_saver_running "after windows came over it"
xdotool key Shift_L
expect_saver_ends "a key"
[ -z "$(saver_errors)" ] || fail "the saver reported: $(saver_errors)"
