#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The archive reader as a game gets it: installed with its pkg-config file, the example built
# against the installed copy alone.
set -euo pipefail
build=$1 source=$2
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" --component archive >/dev/null
export PKG_CONFIG_PATH="$prefix/share/pkgconfig"
test "$(pkg-config --modversion pixva)" != ""
cc -std=c99 -Wall -Wextra -Werror -pedantic $(pkg-config --cflags pixva) \
    "$source/examples/reader/archive_to_ppm.c" -o "$prefix/archive_to_ppm"
grep -q "SPDX-License-Identifier: MIT" "$prefix/include/pixva_archive.h"
"$prefix/archive_to_ppm" 2>/dev/null && exit 1 || test $? -eq 2
