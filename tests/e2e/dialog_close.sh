#!/usr/bin/env bash
# Every way of leaving the dialog without OK leaves the settings file exactly
# as it was, also when the value was changed, and ends the program with 0.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/dialog_helpers.sh"

start_dialog_session

original="$E2E_TMP/original.ini"
printf '; written by hand\r\n[Config]\r\nSpeed = 300\r\n[Other]\r\nKey=1\r\n' >"$original"

leave_by() {
    local how=$1
    cp -p "$original" "$INI"
    start_dialog
    press Tab Down Down
    case "$how" in
    close-key) press Tab Return ;;
    close-space) press Tab space ;;
    close-click) click_close ;;
    # The caption's close box, at the right end of matchbox's title bar.
    close-box) click_at 258 -11 ;;
    sigterm) kill -TERM "$DIALOG_PID" ;;
    sighup) kill -HUP "$DIALOG_PID" ;;
    esac
    expect_exit_0
    cmp -s "$original" "$INI" || fail "leaving by $how changed the file: $(cat -A "$INI")"
    [ ! -s "$DIALOG_ERR" ] || fail "leaving by $how wrote to stderr: $(cat "$DIALOG_ERR")"
}

for how in close-key close-space close-click close-box sigterm sighup; do
    leave_by "$how"
done

# With no file, leaving creates none.
rm -f "$INI"
start_dialog
click_at 258 -11
expect_exit_0
[ ! -e "$INI" ] || fail "the close box created the settings file"

echo "PASS"
