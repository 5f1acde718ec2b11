# Shared by the saver's benchmark scripts: the test helpers, the binary and
# the median of a list of numbers.
# shellcheck shell=bash
bench_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
top=$(cd "$bench_dir/.." && pwd)
export VANTALINE=${VANTALINE:-$top/build/vantaline}
[ -x "$VANTALINE" ] || { echo "build first (scripts/run or scripts/test), or set VANTALINE" >&2; exit 1; }
source "$top/tests/e2e/lib.sh"
use_temp_config
export XDG_RUNTIME_DIR="$E2E_TMP/runtime"
mkdir -p -m 0700 "$XDG_RUNTIME_DIR"

median() {
    sort -n | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else printf "%.1f\n", (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

now_ms() {
    echo $(($(date +%s%N) / 1000000))
}

# Starts bench/mode_watch (built on first use) waiting for the screen to be
# WIDTHxHEIGHT again, its notice going to $E2E_TMP/back, and returns once it
# watches; sets WATCHER to its pid. A notice of an earlier run must not pass
# for this one's, so its "ready" is cleared first.
start_mode_watch() {
    local watch="$E2E_TMP/mode_watch"
    [ -x "$watch" ] || cc -O2 -o "$watch" "$bench_dir/mode_watch.c" -lXrandr -lX11
    rm -f "$E2E_TMP/watch.err"
    "$watch" "$1" "$2" >"$E2E_TMP/back" 2>"$E2E_TMP/watch.err" &
    WATCHER=$!
    E2E_PIDS+=("$WATCHER")
    until grep -q ready "$E2E_TMP/watch.err" 2>/dev/null; do sleep 0.01; done
}
