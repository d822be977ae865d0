#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# cmake --install puts every file in its place, under a prefix and staged with DESTDIR, and
# the installed programs run from there. The installed reader is found by pkg-config and by
# CMake: its installed example builds against it alone and converts as the in-tree build does.
set -euo pipefail
build=$1 source=$2
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

expected=(
    bin/pixva
    bin/pixva-cli
    share/man/man1/pixva.1.gz
    share/man/man1/pixva-cli.1.gz
    share/bash-completion/completions/pixva-cli
    share/zsh/vendor-completions/_pixva-cli
    share/fish/vendor_completions.d/pixva-cli.fish
    share/doc/pixva/README.md
    share/doc/pixva/LICENSE
    share/doc/pixva/LICENSES/MIT.txt
    share/doc/pixva/PIXVA.TXT
    share/doc/pixva/examples/sprites/SHIP.BMP
    include/pixva_archive.h
    share/pkgconfig/pixva.pc
    share/cmake/pixva/pixvaConfig.cmake
    share/cmake/pixva/pixvaConfigVersion.cmake
    share/cmake/pixva/pixvaTargets.cmake
    share/doc/pixva-dev/format.md
    share/doc/pixva-dev/examples/reader/CMakeLists.txt
    share/doc/pixva-dev/examples/reader/archive_to_ppm.c
)

check_tree() { # ROOT: the installed prefix
    for f in "${expected[@]}"; do
        [ -f "$1/$f" ] || fail "$f is not installed under $1"
    done
    [ -x "$1/bin/pixva" ] && [ -x "$1/bin/pixva-cli" ] || fail "programs not executable"
    "$1/bin/pixva" --version | grep -q "^pixva [0-9]" || fail "installed pixva --version"
    "$1/bin/pixva-cli" --version | grep -q "^pixva-cli [0-9]" || fail "installed pixva-cli --version"
    grep -q "GNU GENERAL PUBLIC LICENSE" "$1/share/doc/pixva/LICENSE" || fail "LICENSE is not the GPL"
    grep -q "MIT License" "$1/share/doc/pixva/LICENSES/MIT.txt" || fail "MIT text missing"
    for page in pixva pixva-cli; do
        gzip -dc "$1/share/man/man1/$page.1.gz" | cmp -s - "$source/docs/$page.1" ||
            fail "the installed $page.1.gz is not docs/$page.1"
    done
}

# The Debian packages' own files stay in the packages.
debian_only=(
    share/doc/pixva/copyright
    share/doc/pixva/changelog.Debian.gz
    share/doc/pixva-dev/copyright
    share/doc/pixva-dev/changelog.Debian.gz
    share/lintian
)
check_no_debian_files() { # ROOT
    for f in "${debian_only[@]}"; do
        [ ! -e "$1/$f" ] || fail "$f is installed under $1"
    done
}

# pkg-config names the include folder of the prefix the tree was installed for: PC_FILE PREFIX
check_pkg_config() {
    local folder
    folder=$(PKG_CONFIG_PATH=$(dirname "$1") pkg-config --variable=includedir pixva)
    [ "$folder" = "$2/include" ] || fail "$1 names the include folder $folder, not $2/include"
}

cmake --install "$build" --prefix "$tmp/prefix" >/dev/null
check_tree "$tmp/prefix"
check_no_debian_files "$tmp/prefix"
check_pkg_config "$tmp/prefix/share/pkgconfig/pixva.pc" "$tmp/prefix"
read -r cflags < <(PKG_CONFIG_PATH=$tmp/prefix/share/pkgconfig pkg-config --cflags pixva) || true
[ "$cflags" = "-I$tmp/prefix/include" ] || fail "pkg-config --cflags pixva: $cflags"

# The archive component is the reader for games and nothing else.
cmake --install "$build" --prefix "$tmp/reader" --component archive >/dev/null
reader_files=$(cd "$tmp/reader" && find . -type f | sed 's|^\./||' | LC_ALL=C sort | tr '\n' ' ')
[ "$reader_files" = "include/pixva_archive.h share/cmake/pixva/pixvaConfig.cmake \
share/cmake/pixva/pixvaConfigVersion.cmake share/cmake/pixva/pixvaTargets.cmake \
share/doc/pixva-dev/examples/reader/CMakeLists.txt share/doc/pixva-dev/examples/reader/archive_to_ppm.c \
share/doc/pixva-dev/format.md share/pkgconfig/pixva.pc " ] ||
    fail "the archive component installs $reader_files"

DESTDIR=$tmp/stage cmake --install "$build" --prefix /usr >/dev/null
check_tree "$tmp/stage/usr"
check_pkg_config "$tmp/stage/usr/share/pkgconfig/pixva.pc" /usr
leftover=$(find "$tmp/stage" -mindepth 1 -maxdepth 1 ! -name usr)
[ -z "$leftover" ] || fail "files staged outside the prefix: $leftover"

# A game's build: the installed example, copied out, finds the reader with find_package and
# pixva::archive, with the compiler of this build folder, and converts an image of an archive
# made by the installed pixva-cli byte for byte as the example built in this tree does.
cache_value() { sed -n "s/^$1:[A-Z]*=//p" "$build/CMakeCache.txt"; }
werror=
[ "$(cache_value PIXVA_WERROR)" != ON ] || werror=-Werror
cp -r "$tmp/prefix/share/doc/pixva-dev/examples/reader" "$tmp/game"
cmake -S "$tmp/game" -B "$tmp/game/build" -DCMAKE_C_COMPILER="$(cache_value CMAKE_C_COMPILER)" \
    -DCMAKE_PREFIX_PATH="$tmp/prefix" -DCMAKE_C_FLAGS="$werror" >"$tmp/game.log" 2>&1 ||
    fail "configuring the installed example: $(cat "$tmp/game.log")"
found=$(sed -n 's/^pixva_DIR:[A-Z]*=//p' "$tmp/game/build/CMakeCache.txt")
[ "$found" = "$tmp/prefix/share/cmake/pixva" ] || fail "the installed example found pixva in $found"
cmake --build "$tmp/game/build" >"$tmp/game.log" 2>&1 ||
    fail "building the installed example: $(cat "$tmp/game.log")"
mkdir "$tmp/sprites"
cp "$tmp/prefix/share/doc/pixva/examples/sprites/"* "$tmp/sprites/"
"$tmp/prefix/bin/pixva-cli" -C "$tmp/sprites" build GAME.RES >"$tmp/cli.log" 2>&1 ||
    fail "installed pixva-cli build: $(cat "$tmp/cli.log")"
"$tmp/game/build/archive_to_ppm" "$tmp/sprites/GAME.RES" SHIP "$tmp/installed.ppm" ||
    fail "the installed example could not convert SHIP"
"$build/archive_to_ppm" "$tmp/sprites/GAME.RES" SHIP "$tmp/in-tree.ppm"
cmp -s "$tmp/installed.ppm" "$tmp/in-tree.ppm" || fail "the installed example converts SHIP otherwise"

# The user manual: CP437 text, every line ended by CR LF, no line wider than the DOS screen.
manual=$tmp/prefix/share/doc/pixva/PIXVA.TXT
[ "$(head -c 2 <(tail -c 2 "$manual") | od -An -tx1 | tr -d ' ')" = 0d0a ] ||
    fail "PIXVA.TXT does not end with CR LF"
lines=$(tr -cd '\n' <"$manual" | wc -c)
crlf=$(grep -c $'\r$' "$manual")
[ "$crlf" -eq "$lines" ] || fail "PIXVA.TXT: $((lines - crlf)) lines without CR LF"
text=$(iconv -f CP437 -t UTF-8 "$manual")
grep -q "Anleitung" <<<"$text" || fail "PIXVA.TXT is no manual"
grep -q "überschrieben" <<<"$text" || fail "PIXVA.TXT lacks the export warning or is not CP437"
if iconv -f UTF-8 -t UTF-8 "$manual" >/dev/null 2>&1 && grep -q $'\xc3' "$manual"; then
    fail "PIXVA.TXT is UTF-8, not CP437"
fi
wide=$(tr -d '\r' <"$manual" | LC_ALL=C awk '{ if (length($0) > 79) print NR }')
[ -z "$wide" ] || fail "PIXVA.TXT lines wider than 79 columns: $wide"
