#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Sets everything up, builds the bundled example sprites into a resource and opens it.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh --build-only
work=build/example
rm -rf "$work" && mkdir -p "$work" && cp examples/sprites/* "$work"/
# Each image gets the bank slot of its own palette, so every sprite shows its true colours.
build/pixva-cli -C "$work" build SPRITES.RES --match-palettes
if [ -t 0 ] && [ -t 1 ]; then
    cd "$work" && exec ../pixva SPRITES.RES
fi
build/pixva-cli -C "$work" list SPRITES.RES
