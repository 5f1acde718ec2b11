#!/usr/bin/env bash
# The dialog window as the window manager sees it: a fixed 266x127 client
# area centred on the desktop, the caption " Vantaline", no minimise or
# maximise box. Saves a picture of it (dialog_layout.png) to look at.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/dialog_helpers.sh"

setup() {
    start_dialog_session 1024x768x24
    store_speed 42
    start_dialog
}

# The window manager places the window after it is mapped; wait for that.
centred() {
    local left top
    read -r left top < <(client_origin)
    [ $((left - (1024 - 266) / 2)) -ge -1 ] && [ $((left - (1024 - 266) / 2)) -le 1 ] &&
        [ $((top - (768 - 127) / 2)) -ge -1 ] && [ $((top - (768 - 127) / 2)) -le 1 ]
}

case_its_fixed_266_by_127_client_area_is_centred_on_the_desktop() {
    local info width height props left top shot
    info=$(xwininfo -id "$DIALOG_WINDOW")
    width=$(awk '/^ *Width:/ { print $2 }' <<<"$info")
    height=$(awk '/^ *Height:/ { print $2 }' <<<"$info")
    [ "$width"x"$height" = 266x127 ] || fail "the client area is ${width}x${height}"
    wait_until 5 centred || fail "the dialog is not centred: its client area is at $(client_origin)"
    props=$(xprop -id "$DIALOG_WINDOW" WM_NORMAL_HINTS)
    grep -q 'minimum size: 266 by 127' <<<"$props" && grep -q 'maximum size: 266 by 127' <<<"$props" ||
        fail "the window can be resized: $props"
    read -r left top < <(client_origin)
    shot="${DIALOG_SHOTS:-$E2E_TMP}/dialog_layout.png"
    screenshot "$E2E_TMP/screen.png"
    convert "$E2E_TMP/screen.png" -crop 300x170+$((left - 17))+$((top - 30)) +repage "$shot"
    echo "picture of the dialog: $shot"
}

case_its_caption_is_vantaline_with_a_leading_blank() {
    local props
    props=$(xprop -id "$DIALOG_WINDOW" WM_NAME _NET_WM_NAME)
    grep -qF 'WM_NAME(STRING) = " Vantaline"' <<<"$props" || fail "caption: $props"
    grep -qF '_NET_WM_NAME(UTF8_STRING) = " Vantaline"' <<<"$props" || fail "caption: $props"
}

# Motif hints: flags, functions, decorations. The decorations must leave out
# the minimise (0x20) and maximise (0x40) boxes.
case_it_has_no_minimise_or_maximise_box() {
    local props decorations
    props=$(xprop -id "$DIALOG_WINDOW" _MOTIF_WM_HINTS)
    decorations=$(sed -n 's/^_MOTIF_WM_HINTS([^)]*) = [^,]*, [^,]*, \([^,]*\),.*/\1/p' <<<"$props")
    [ -n "$decorations" ] && [ $((decorations & 0x60)) -eq 0 ] || fail "decorations: $props"
}

run_case "$@"
