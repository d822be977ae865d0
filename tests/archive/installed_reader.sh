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
# Without stdio and with every function static to the one file, as on a console without files.
cat >"$prefix/memory_only.c" <<'C'
#define PIXVA_ARCHIVE_NO_STDIO
#define PIXVA_ARCHIVE_STATIC
#define PIXVA_ARCHIVE_IMPLEMENTATION
#include <pixva_archive.h>
int main(void) {
    static unsigned char data[PIXVA_HEAD_SIZE];
    pixva_archive archive;
    pixva_image image;
    unsigned char rgb[PIXVA_PALETTE_BYTES];
    unsigned index;
    const pixva_error error = pixva_archive_open_memory(&archive, data, sizeof data);
    (void)pixva_archive_image(&archive, 0, &image);
    (void)pixva_archive_find(&archive, "A", &index);
    (void)pixva_archive_palette(&archive, 0, rgb, 8);
    (void)pixva_archive_pixels(&archive, 0, data, sizeof data);
    (void)pixva_archive_pixels_alloc(&archive, 0, 0, 0, 0);
    (void)pixva_archive_count(&archive);
    (void)pixva_archive_hires(&archive);
    (void)pixva_error_text(error);
    pixva_archive_close(&archive);
    return error == PIXVA_ERROR_IDENTIFICATION ? 0 : 1;
}
C
cc -std=c99 -Wall -Wextra -Werror -pedantic $(pkg-config --cflags pixva) "$prefix/memory_only.c" \
    -o "$prefix/memory_only"
"$prefix/memory_only"
"$prefix/archive_to_ppm" 2>/dev/null && exit 1 || test $? -eq 2
# The SDL2 example is shipped beside it and builds on its own where SDL2 is installed.
sdl_example=$prefix/share/doc/pixva-dev/examples/sdl2
grep -q "SPDX-License-Identifier: MIT" "$sdl_example/sdl_animation.c"
if pkg-config --exists sdl2; then
    cmake -S "$sdl_example" -B "$prefix/sdl_build" -DCMAKE_PREFIX_PATH="$prefix" >/dev/null
    cmake --build "$prefix/sdl_build" >/dev/null
    "$prefix/sdl_build/sdl_animation" 2>/dev/null && exit 1 || test $? -eq 2
fi
