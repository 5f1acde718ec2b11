#!/usr/bin/env bash
# OK stores the speed in the settings file the user has, as they have it: a
# file an editor saved with a byte-order mark is read past the mark and
# keeps it, its line ends and its one [Config]; a writable file in a
# configuration directory the user may not write is updated where it is.
# The program runs as a user who is not root, whom the permission bits
# bind: nobody when the test runs as root, else the test's own user.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/dialog_helpers.sh"

setup() {
    start_dialog_session
    as_another_user
}

as_another_user() {
    local bin
    run_as=()
    if [ "$(id -u)" -eq 0 ]; then
        run_as=(setpriv --reuid=65534 --regid=65534 --clear-groups --)
    fi
    user=$("${run_as[@]}" id -u)
    group=$("${run_as[@]}" id -g)
    [ "$user" -ne 0 ] || fail "the program would run as root"

    # The user needs a way into the test's directory, a copy of the program it
    # may run (the build tree may be closed to it), and its own home, runtime
    # and configuration directories.
    chmod 0711 "$E2E_TMP"
    bin="$E2E_TMP/bin"
    install -d -m 0755 "$bin"
    install -m 0755 "$(vantaline_binary)" "$bin/vantaline"
    install -m 0644 "$(dirname "$(vantaline_binary)")/vantaline-dialog.so" "$bin/vantaline-dialog.so"
    install -d -m 0700 -o "$user" -g "$group" "$E2E_TMP/home"
    chown "$user:$group" "$XDG_RUNTIME_DIR" "$XDG_CONFIG_HOME"
    # start_dialog runs whatever VANTALINE names.
    printf '#!/bin/sh\nHOME=%q exec %s %q "$@"\n' "$E2E_TMP/home" "${run_as[*]}" "$bin/vantaline" >"$bin/as-user"
    chmod 0755 "$bin/as-user"
    export VANTALINE="$bin/as-user"
    # A directory left read-only would keep a user who is not root from
    # removing the test's files.
    trap 'chmod -R u+w "$E2E_TMP" 2>/dev/null; e2e_cleanup' EXIT
}

# Puts the settings file, the user's, in place with the given bytes.
put_file() {
    printf '%b' "$1" >"$INI"
    chown "$user:$group" "$INI"
}

# Fails unless the settings file holds exactly the given bytes.
expect_file() {
    cmp -s "$INI" <(printf '%b' "$1") || fail "$2: the file holds: $(od -c "$INI")"
}

# A byte-order mark, CRLF line ends: the dialog shows the stored 64, Up
# makes it 65, and OK changes just the digits.
case_a_file_with_a_byte_order_mark_keeps_it_and_its_line_ends() {
    put_file '\xEF\xBB\xBF[Config]\r\nSpeed=64\r\n'
    start_dialog
    press Tab Up shift+Tab Return
    expect_dialog_ends "OK"
    expect_no_dialog_errors
    expect_file '\xEF\xBB\xBF[Config]\r\nSpeed=65\r\n' "byte-order mark"
}

# A read-only directory (mode 555) with a file the user may write: OK
# stores the value, in the same file, and makes nothing beside it.
case_a_writable_file_in_a_read_only_directory_is_written_in_place() {
    local inode
    put_file '[Config]\nSpeed=12\n'
    inode=$(stat -c %i "$INI")
    chmod 0555 "$XDG_CONFIG_HOME"
    start_dialog
    press Tab Up shift+Tab Return
    expect_dialog_ends "OK"
    chmod 0755 "$XDG_CONFIG_HOME"
    expect_no_dialog_errors
    expect_file '[Config]\nSpeed=13\n' "read-only directory"
    [ "$(stat -c %i:%u "$INI")" = "$inode:$user" ] || fail "read-only directory: the file was replaced, not rewritten"
    [ "$(ls -A "$XDG_CONFIG_HOME")" = GALVENTRIS.INI ] || fail "read-only directory: it now holds $(ls -A "$XDG_CONFIG_HOME")"
}

run_case "$@"
