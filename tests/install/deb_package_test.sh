#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# cpack -G DEB makes a package whose Depends name the package of every shared library the
# programs load, and the programs run from the unpacked package.
set -euo pipefail
build=$1
for tool in cpack dpkg-deb dpkg-shlibdeps dpkg objdump; do
    command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed"; exit 77; }
done
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

cpack -G DEB --config "$build/CPackConfig.cmake" -B "$tmp/out" >"$tmp/cpack.log" 2>&1 ||
    fail "cpack: $(cat "$tmp/cpack.log")"
deb=$(echo "$tmp"/out/*.deb)
[ -f "$deb" ] || fail "no .deb made"
dpkg-deb -x "$deb" "$tmp/root"
depends=$(dpkg-deb -f "$deb" Depends)
names=" $(sed -E 's/ *\([^)]*\)//g; s/,/ /g' <<<"$depends") "

# libcups is opened only when printing, so no linker record names it.
[[ $names == *" libcups2 "* ]] || fail "Depends lacks libcups2: $depends"
for program in pixva pixva-cli; do
    binary=$tmp/root/usr/bin/$program
    [ -x "$binary" ] || fail "$program is not in the package"
    # The libraries the program names itself; theirs are their packages' business.
    needed=" $(objdump -p "$binary" | awk '$1 == "NEEDED" { printf "%s ", $2 }')"
    while read -r soname library; do
        [[ $needed == *" $soname "* ]] || continue
        owner=$(dpkg -S "$library" 2>/dev/null || dpkg -S "$(readlink -f "$library")" 2>/dev/null) ||
            fail "no package owns $library"
        package=${owner%%:*}
        [[ $names == *" $package "* ]] || fail "$program loads $library of $package; Depends: $depends"
    done < <(ldd "$binary" | awk '$2 == "=>" && $3 ~ /^\// { print $1, $3 }')
done

# The programs from the package: version, a build of the packaged example sprites, and the
# interactive program refusing to run without a terminal.
bin=$tmp/root/usr/bin
"$bin/pixva" --version | grep -q "^pixva " || fail "packaged pixva --version"
mkdir "$tmp/work"
cp "$tmp/root/usr/share/doc/pixva/examples/sprites/"* "$tmp/work/"
"$bin/pixva-cli" -C "$tmp/work" build GAME.RES >"$tmp/build.out" || fail "packaged build failed"
grep -q "images" "$tmp/build.out" || fail "packaged build: $(cat "$tmp/build.out")"
"$bin/pixva-cli" -C "$tmp/work" list GAME.RES | grep -q "SHIP" || fail "packaged list"
status=0
(cd "$tmp/work" && "$bin/pixva" GAME.RES </dev/null >/dev/null 2>"$tmp/err") || status=$?
[ "$status" -eq 1 ] && grep -q terminal "$tmp/err" || fail "packaged pixva without a terminal: $status"
[ -f "$tmp/root/usr/share/man/man1/pixva.1" ] || fail "no man page in the package"
