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
