#!/usr/bin/env bash
# Installs every Debian package that building, testing and running Ravelin needs.
# Safe to run again: packages already present are skipped without a network call.
set -euo pipefail

packages=(
    build-essential cmake ninja-build pkg-config
    libgtest-dev libgmock-dev libbenchmark-dev
    qt6-base-dev qt6-base-dev-tools libqt6opengl6-dev libgl-dev
    libvterm-dev
    socat ser2net
    qt6-qpa-plugins
    xvfb xauth fonts-dejavu-core
    desktop-file-utils shared-mime-info dpkg-dev file lintian appstream man-db
    python3-markdown librsvg2-bin
    clang libclang-rt-14-dev clang-format
)

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done

if ((${#missing[@]})); then
    sudo=""
    [ "$(id -u)" -eq 0 ] || sudo="sudo"
    export DEBIAN_FRONTEND=noninteractive
    # Wait for another package tool (an unattended upgrade, say) to let go of the lock.
    lock=(-o DPkg::Lock::Timeout=600)
    $sudo apt-get "${lock[@]}" update -qq
    $sudo apt-get "${lock[@]}" install -y -qq --no-install-recommends "${missing[@]}"
fi
