# Shared by the entry scripts: package installation and the build.
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
PACKAGES=(cmake ninja-build g++ qt6-base-dev libqt6svg6 libgtest-dev libgmock-dev direwolf python3 clang qt6-serialport-dev qt6-charts-dev socat
          dpkg-dev file lintian systemd man-db aprx
          qt6-httpserver-dev qt6-websockets-dev libjs-dygraphs python3-prometheus-client chromium)

sudo_if_needed() {
    if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

ensure_packages() {
    local missing=()
    for p in "${PACKAGES[@]}" "$@"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
    done
    if [ ${#missing[@]} -gt 0 ]; then
        echo "Installing: ${missing[*]}"
        sudo_if_needed apt-get update -qq
        sudo_if_needed env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}"
    fi
}

# build DIR [cmake options...] [-- TARGET...]: every target, or only those named.
build() {
    local dir="$1" options=() targets=()
    shift
    while [ $# -gt 0 ] && [ "$1" != -- ]; do options+=("$1"); shift; done
    if [ $# -gt 0 ]; then shift; targets=(--target "$@"); fi
    cmake -S "$ROOT" -B "$dir" -G Ninja -DKESTRIN_WERROR=ON "${options[@]}" >/dev/null &&
        cmake --build "$dir" --parallel "$(nproc)" "${targets[@]}"
}
