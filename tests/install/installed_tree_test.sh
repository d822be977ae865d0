#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# cmake --install puts every file in its place, under a prefix and staged with DESTDIR, and
# the installed programs run from there.
set -euo pipefail
build=$1
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

expected=(
    bin/pixva
    bin/pixva-cli
    share/man/man1/pixva.1
    share/man/man1/pixva-cli.1
    share/bash-completion/completions/pixva-cli
    share/zsh/vendor-completions/_pixva-cli
    share/fish/vendor_completions.d/pixva-cli.fish
    share/doc/pixva/README.md
    share/doc/pixva/LICENSE
    share/doc/pixva/LICENSES/MIT.txt
    share/doc/pixva/PIXVA.TXT
    share/doc/pixva/examples/sprites/SHIP.BMP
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
}

cmake --install "$build" --prefix "$tmp/prefix" >/dev/null
check_tree "$tmp/prefix"

DESTDIR=$tmp/stage cmake --install "$build" --prefix /usr >/dev/null
check_tree "$tmp/stage/usr"
leftover=$(find "$tmp/stage" -mindepth 1 -maxdepth 1 ! -name usr)
[ -z "$leftover" ] || fail "files staged outside the prefix: $leftover"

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
