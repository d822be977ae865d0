#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs the Debian packages that a fresh machine lacks, then configures and builds build/.
#   scripts/setup.sh                  packages for building and testing; build/ with the tests
#   scripts/setup.sh --build-only     packages for building only; build/ without the tests
#   scripts/setup.sh --packages-only  packages for building and testing; nothing built
# CI=true makes compiler warnings errors.
set -euo pipefail
cd "$(dirname "$0")/.."

# What building the programs needs, one package a line.
build_packages=(
    build-essential
    cmake
    pkg-config
    libncurses-dev
    libchafa-dev
    libglib2.0-dev
    libpng-dev
    libimagequant-dev
    libcups2-dev
    # The import folder's manifest is JSON.
    nlohmann-json3-dev
    # Animated GIF exports.
    libgif-dev
)
# What the tests need besides, one package a line. The CUPS scheduler is here only: the
# printer tests start one of their own and skip where it is missing.
test_packages=(
    python3
    python3-pil
    imagemagick
    libgtest-dev
    libvterm-dev
    clang
    libclang-rt-dev
    cups
    cups-client
    cups-bsd
    dpkg-dev
    fakeroot
    # objdump reads which libraries the packaged programs load; git lists the files whose
    # licence lines are checked.
    binutils
    git
    # cpack's Debian generator reads the programs' type with file(1); lintian judges the
    # packages and debootstrap makes the fresh root they are installed into.
    file
    lintian
    debootstrap
    # The test that each palette slot goes out in one system call traces the writer.
    strace
    man-db
    bash-completion
    zsh
    fish
    # The real terminals of the end-to-end tests, their virtual display, keys and screenshots,
    # and the sixel decoder of the renderer's tests.
    xvfb
    xterm
    xdotool
    x11-apps
    kitty
    # The multiplexer the pictures pass through in the end-to-end tests.
    tmux
    # GNU screen, the other multiplexer the end-to-end tests run the program in.
    screen
    libsixel-bin
    # The game example that draws the archive's images with SDL2, and its test.
    libsdl2-dev
    # The catalogue page checked as HTML, and shown in a headless browser.
    tidy
    chromium
)

# The reader's 32-bit build is tested where the 64-bit compiler can make one.
if [ "$(dpkg --print-architecture 2>/dev/null)" = amd64 ]; then test_packages+=(gcc-multilib); fi

mode=${1:-all}
(($# <= 1)) || mode=bad
case "$mode" in
    all | --packages-only) wanted=("${build_packages[@]}" "${test_packages[@]}") ;;
    --build-only) wanted=("${build_packages[@]}") ;;
    *)
        echo "usage: scripts/setup.sh [--build-only | --packages-only]" >&2
        exit 2
        ;;
esac

missing=()
for p in "${wanted[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
    sudo=()
    if [ "$(id -u)" -ne 0 ]; then
        if ! command -v sudo >/dev/null; then
            echo "setup.sh: these packages are missing: ${missing[*]}" >&2
            echo "Install them as root, then run this script again:" >&2
            echo "  apt-get update && apt-get install --no-install-recommends ${missing[*]}" >&2
            exit 1
        fi
        sudo=(sudo)
    fi
    echo "setup.sh: installing ${missing[*]}" >&2
    export DEBIAN_FRONTEND=noninteractive
    "${sudo[@]}" apt-get update -qq
    "${sudo[@]}" apt-get -o DPkg::Lock::Timeout=600 install -y -qq --no-install-recommends \
        "${missing[@]}"
fi

case "$mode" in
    --packages-only) ;;
    --build-only) scripts/build.sh build g++ -DBUILD_TESTING=OFF ;;
    *) scripts/build.sh build g++ -DBUILD_TESTING=ON ;;
esac
