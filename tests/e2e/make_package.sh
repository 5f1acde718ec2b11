#!/usr/bin/env bash
# Makes the Debian package with cpack and unpacks it into a clean root, in
# the build tree, for the package's tests (package.sh) to look at and run.
set -euo pipefail
build=${VANTALINE_BUILD_DIR:?VANTALINE_BUILD_DIR must name the build tree}
out="$build/e2e-package"
rm -rf "$out"
mkdir -p "$out"
if ! cpack --config "$build/CPackConfig.cmake" -B "$out" >"$out/cpack.log" 2>&1; then
    echo "FAIL: cpack failed: $(cat "$out/cpack.log")" >&2
    exit 1
fi
debs=("$out"/*.deb)
[ -f "${debs[0]}" ] || { echo "FAIL: cpack made no .deb in $out" >&2; exit 1; }
dpkg-deb -x "${debs[0]}" "$out/root"
echo "PASS: made $(basename "${debs[0]}")"
