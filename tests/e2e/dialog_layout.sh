#!/usr/bin/env bash
# The dialog window as the window manager sees it: a fixed 266x127 client
# area centred on the desktop, the caption " Vantaline", no minimise or
# maximise box. Saves a picture of it (dialog_layout.png) to look at.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/dialog_helpers.sh"

start_dialog_session 1024x768x24
store_speed 42
start_dialog
sleep 0.3

info=$(xwininfo -id "$DIALOG_WINDOW")
width=$(awk '/^ *Width:/ { print $2 }' <<<"$info")
height=$(awk '/^ *Height:/ { print $2 }' <<<"$info")
[ "$width"x"$height" = 266x127 ] || fail "the client area is ${width}x${height}"
read -r left top < <(client_origin)
[ $((left - (1024 - 266) / 2)) -ge -1 ] && [ $((left - (1024 - 266) / 2)) -le 1 ] || fail "the dialog is not centred across: $left"
[ $((top - (768 - 127) / 2)) -ge -1 ] && [ $((top - (768 - 127) / 2)) -le 1 ] || fail "the dialog is not centred down: $top"

props=$(xprop -id "$DIALOG_WINDOW" WM_NAME _NET_WM_NAME WM_NORMAL_HINTS _MOTIF_WM_HINTS)
grep -qF 'WM_NAME(STRING) = " Vantaline"' <<<"$props" || fail "caption: $props"
grep -qF '_NET_WM_NAME(UTF8_STRING) = " Vantaline"' <<<"$props" || fail "caption: $props"
grep -q 'minimum size: 266 by 127' <<<"$props" && grep -q 'maximum size: 266 by 127' <<<"$props" ||
    fail "the window can be resized: $props"
# Motif hints: flags, functions, decorations. The decorations must leave out
# the minimise (0x20) and maximise (0x40) boxes.
decorations=$(sed -n 's/^_MOTIF_WM_HINTS([^)]*) = [^,]*, [^,]*, \([^,]*\),.*/\1/p' <<<"$props")
[ -n "$decorations" ] && [ $((decorations & 0x60)) -eq 0 ] || fail "decorations: $props"

shot="${DIALOG_SHOTS:-$PWD}/dialog_layout.png"
import -window root -crop 300x170+$((left - 17))+$((top - 30)) +repage "$shot"
echo "picture of the dialog: $shot"

press Tab Tab Return
expect_exit_0
echo "PASS"
