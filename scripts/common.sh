# Shared by scripts/run and scripts/test: install what is missing, build.
# shellcheck shell=bash

top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build="${VANTALINE_BUILD:-$top/build}"

install_packages() {
    local list="$top/scripts/packages.txt" wanted=() missing=() name
    # A failure inside the process substitution below goes unnoticed and
    # would leave an empty list, so look for the file first.
    if [ ! -r "$list" ]; then
        echo "$list is missing: it names the Debian packages to install" >&2
        return 1
    fi
    mapfile -t wanted < <(grep -v -e '^#' -e '^[[:space:]]*$' "$list")
    for name in "${wanted[@]}"; do
        if ! dpkg-query -W -f='${Status}' "$name" 2>/dev/null | grep -q 'install ok installed'; then
            missing+=("$name")
        fi
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    echo "Installing Debian packages: ${missing[*]}"
    local sudo=()
    if [ "$(id -u)" -ne 0 ]; then
        if ! command -v sudo >/dev/null; then
            echo "These Debian packages are missing and there is no sudo to install them: ${missing[*]}" >&2
            echo "Install them as root: apt-get install ${missing[*]}" >&2
            return 1
        fi
        sudo=(sudo)
    fi
    if ! "${sudo[@]}" apt-get update -q || ! DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -q \
        --no-install-recommends "${missing[@]}"; then
        echo "apt-get could not install: ${missing[*]} (see its messages above)" >&2
        return 1
    fi
}

build_project() {
    cmake -S "$top" -B "$build" "$@" >/dev/null
    cmake --build "$build" -j"$(nproc)"
}
