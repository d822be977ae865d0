#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# One cpack run makes the packages pixva and pixva-dev. lintian --pedantic finds nothing in
# them, each holds its own files and none of the other's, pixva's Depends name the package of
# every shared library the programs load, and the programs run from the unpacked package.
# Where it can (root, debootstrap, a reachable mirror), both are installed with apt into a
# fresh Debian root and purged again; the root is made once and kept in the build folder.
#   deb_package_test.sh BUILD SOURCE [CXX_COMPILER_ID]    the fresh root only with GNU
set -euo pipefail
build=$1 source=$2 compiler=${3:-}
for tool in cpack dpkg-deb dpkg-shlibdeps dpkg-parsechangelog dpkg objdump file lintian \
    pkg-config; do
    command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed"; exit 77; }
done
tmp=$(mktemp -d)
fresh_root=
cleanup() {
    if [ -n "$fresh_root" ] && mountpoint -q "$fresh_root/proc"; then
        umount "$fresh_root/proc" || umount -l "$fresh_root/proc" || true
    fi
    # Never into a mount that could not be undone.
    rm -rf --one-file-system "$tmp"
}
trap cleanup EXIT
trap 'exit 1' INT TERM HUP
fail() { echo "FAIL: $*" >&2; exit 1; }

cpack -G DEB --config "$build/CPackConfig.cmake" -B "$tmp/out" >"$tmp/cpack.log" 2>&1 ||
    fail "cpack: $(cat "$tmp/cpack.log")"
arch=$(dpkg --print-architecture)
shopt -s nullglob
debs=("$tmp"/out/*.deb)
pixva_deb=("$tmp"/out/pixva_*_"$arch".deb)
dev_deb=("$tmp"/out/pixva-dev_*_all.deb)
shopt -u nullglob
((${#debs[@]} == 2 && ${#pixva_deb[@]} == 1 && ${#dev_deb[@]} == 1)) ||
    fail "cpack made ${debs[*]##*/}, not pixva_*_$arch.deb and pixva-dev_*_all.deb"
pixva_deb=${pixva_deb[0]} dev_deb=${dev_deb[0]}

# lintian leaves its caches in TMPDIR: they go with the test's own folder.
mkdir "$tmp/lintian"
status=0
TMPDIR=$tmp/lintian lintian --pedantic --display-info --fail-on error,warning,info,pedantic "$pixva_deb" "$dev_deb" \
    >"$tmp/lintian.out" 2>"$tmp/lintian.err" || status=$?
tags=$(grep -E '^[EWIPX]: ' "$tmp/lintian.out" || true)
[ -z "$tags" ] || fail "lintian --pedantic: $tags"
[ "$status" -eq 0 ] || fail "lintian failed ($status): $(cat "$tmp/lintian.out" "$tmp/lintian.err")"

root=$tmp/root dev=$tmp/dev
dpkg-deb -x "$pixva_deb" "$root"
dpkg-deb -x "$dev_deb" "$dev"

# Each package's own files; neither holds a file of the other's list.
pixva_files=(
    usr/bin/pixva
    usr/bin/pixva-cli
    usr/share/man/man1/pixva.1.gz
    usr/share/man/man1/pixva-cli.1.gz
    usr/share/bash-completion/completions/pixva-cli
    usr/share/zsh/vendor-completions/_pixva-cli
    usr/share/fish/vendor_completions.d/pixva-cli.fish
    usr/share/doc/pixva/README.md
    usr/share/doc/pixva/PIXVA.TXT
    usr/share/doc/pixva/examples/sprites/SHIP.BMP
    usr/share/doc/pixva/copyright
    usr/share/doc/pixva/changelog.Debian.gz
)
dev_files=(
    usr/include/pixva_archive.h
    usr/share/pkgconfig/pixva.pc
    usr/share/cmake/pixva/pixvaConfig.cmake
    usr/share/cmake/pixva/pixvaConfigVersion.cmake
    usr/share/cmake/pixva/pixvaTargets.cmake
    usr/share/doc/pixva-dev/format.md
    usr/share/doc/pixva-dev/examples/reader/CMakeLists.txt
    usr/share/doc/pixva-dev/examples/reader/archive_to_ppm.c
    usr/share/doc/pixva-dev/copyright
    usr/share/doc/pixva-dev/changelog.Debian.gz
)
for f in "${pixva_files[@]}"; do
    [ -f "$root/$f" ] || fail "pixva lacks $f"
    [ ! -e "$dev/$f" ] || fail "pixva-dev holds pixva's $f"
done
for f in "${dev_files[@]}"; do
    [ -f "$dev/$f" ] || fail "pixva-dev lacks $f"
    [ ! -e "$root/$f" ] || fail "pixva holds pixva-dev's $f"
done
for unpacked in "$root" "$dev"; do
    outside=$(find "$unpacked" -mindepth 1 -maxdepth 1 ! -name usr)
    [ -z "$outside" ] || fail "files outside /usr: $outside"
done
# The reader is a header of its own: pixva-dev needs no other package, pixva least of all.
[ -z "$(dpkg-deb -f "$dev_deb" Depends)" ] || fail "pixva-dev depends: $(dpkg-deb -f "$dev_deb" Depends)"

# Every changelog names the version of its package; the pages are the project's pages.
for deb in "$pixva_deb" "$dev_deb"; do
    package=$(dpkg-deb -f "$deb" Package) version=$(dpkg-deb -f "$deb" Version)
    unpacked=$root
    [ "$package" = pixva ] || unpacked=$dev
    changelog_version=$(gzip -dc "$unpacked/usr/share/doc/$package/changelog.Debian.gz" |
        dpkg-parsechangelog -l - -S Version)
    [ "$changelog_version" = "$version" ] ||
        fail "$package $version: its changelog's latest entry is $changelog_version"
done
for page in pixva pixva-cli; do
    gzip -dc "$root/usr/share/man/man1/$page.1.gz" | cmp -s - "$source/docs/$page.1" ||
        fail "the packaged $page.1.gz is not docs/$page.1"
done
# The pkg-config file names the prefix it is installed under.
includedir=$(PKG_CONFIG_PATH=$dev/usr/share/pkgconfig pkg-config --variable=includedir pixva)
[ "$includedir" = /usr/include ] || fail "the packaged pixva.pc gives the include folder $includedir"

depends=$(dpkg-deb -f "$pixva_deb" Depends)
names=" $(sed -E 's/ *\([^)]*\)//g; s/,/ /g' <<<"$depends") "

# The libraries opened only when needed (printing, quantising, drawing) have no linker record;
# the package of each soname the sources open must be named by hand.
while read -r soname; do
    library=$(ldconfig -p | awk -v s="$soname" '$1 == s && !found { print $NF; found = 1 }')
    [ -n "$library" ] || fail "$soname, which the programs open, is not installed here"
    owner=$(dpkg -S "$library" 2>/dev/null || dpkg -S "$(readlink -f "$library")" 2>/dev/null) ||
        fail "no package owns $library"
    [[ $names == *" ${owner%%:*} "* ]] || fail "Depends lacks ${owner%%:*} for $soname: $depends"
done < <(grep -rhoE '"lib[A-Za-z0-9_.+-]+[.]so[.][0-9]+"' "$source/platform" "$source/resource" |
    tr -d '"' | sort -u)
for program in pixva pixva-cli; do
    binary=$root/usr/bin/$program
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
bin=$root/usr/bin
"$bin/pixva" --version | grep -q "^pixva " || fail "packaged pixva --version"
mkdir "$tmp/work"
cp "$root/usr/share/doc/pixva/examples/sprites/"* "$tmp/work/"
"$bin/pixva-cli" -C "$tmp/work" build GAME.RES >"$tmp/build.out" || fail "packaged build failed"
grep -q "images" "$tmp/build.out" || fail "packaged build: $(cat "$tmp/build.out")"
"$bin/pixva-cli" -C "$tmp/work" list GAME.RES | grep -q "SHIP" || fail "packaged list"
status=0
(cd "$tmp/work" && "$bin/pixva" GAME.RES </dev/null >/dev/null 2>"$tmp/err") || status=$?
[ "$status" -eq 1 ] && grep -q terminal "$tmp/err" || fail "packaged pixva without a terminal: $status"

# apt in a fresh root of this machine's Debian release: both packages resolve every dependency
# and start, and purging them leaves nothing of theirs behind.
skip_fresh_root() { echo "SKIP: installing with apt in a fresh root: $*"; exit 0; }
[ "$compiler" = GNU ] || skip_fresh_root "done in the g++ build folder only"
[ "$(id -u)" -eq 0 ] || skip_fresh_root "needs root"
command -v debootstrap >/dev/null || skip_fresh_root "debootstrap is not installed"
sources=
for list in /etc/apt/sources.list.d/debian.sources /etc/apt/sources.list; do
    [ -s "$list" ] && { sources=$list; break; }
done
case $sources in
    *.sources) mirror=$(sed -n 's/^URIs: *//p' "$sources" | awk 'NR == 1 { print $1 }') ;;
    ?*) mirror=$(awk '$1 == "deb" { print ($2 ~ /^\[/ ? $3 : $2); exit }' "$sources") ;;
esac
[ -n "${mirror:-}" ] || skip_fresh_root "no Debian mirror in /etc/apt"
suite=$(. /etc/os-release && echo "${VERSION_CODENAME:-}")
[ -n "$suite" ] || skip_fresh_root "this machine's Debian release has no code name"
/usr/lib/apt/apt-helper download-file "$mirror/dists/$suite/Release" "$tmp/Release" \
    >/dev/null 2>&1 || skip_fresh_root "$mirror is not reachable"

cache=$build/debian-root
pristine=$cache/$suite
if [ ! -x "$pristine/bin/bash" ]; then
    rm -rf --one-file-system "$pristine.partial"
    mkdir -p "$cache"
    debootstrap --variant=minbase "$suite" "$pristine.partial" "$mirror" >"$cache/debootstrap.log" 2>&1 ||
        fail "debootstrap: $(tail -n 5 "$cache/debootstrap.log")"
    mv "$pristine.partial" "$pristine"
fi
fresh_root=$tmp/fresh-root
cp -a "$pristine" "$fresh_root"
cp "$sources" "$fresh_root/$sources"
[[ $sources == *.sources ]] && rm -f "$fresh_root/etc/apt/sources.list"
cp /etc/resolv.conf "$fresh_root/etc/resolv.conf" 2>/dev/null || true
mount -t proc proc "$fresh_root/proc" || skip_fresh_root "cannot mount /proc in the fresh root"
mkdir -m 755 "$fresh_root/packages"
cp "$pixva_deb" "$dev_deb" "$fresh_root/packages/"
in_root() { DEBIAN_FRONTEND=noninteractive chroot "$fresh_root" "$@"; }
in_root apt-get update >"$tmp/apt.log" 2>&1 ||
    skip_fresh_root "apt-get update: $(tail -n 3 "$tmp/apt.log")"

# What the packages bring that the fresh root does not have already.
theirs=$tmp/theirs
: >"$theirs"
for deb in "$pixva_deb" "$dev_deb"; do
    dpkg-deb --fsys-tarfile "$deb" | tar -t | sed 's|^\./|/|; s|/$||' | while read -r path; do
        [ -z "$path" ] || [ -e "$fresh_root$path" ] || echo "$path" >>"$theirs"
    done
done
[ -s "$theirs" ] || fail "the packages bring nothing new to the fresh root"

in_root apt-get install -y "/packages/${pixva_deb##*/}" "/packages/${dev_deb##*/}" \
    >"$tmp/apt.log" 2>&1 || fail "apt-get install: $(tail -n 20 "$tmp/apt.log")"
for package in pixva pixva-dev; do
    [ "$(in_root dpkg-query -W -f '${db:Status-Status}' "$package")" = installed ] ||
        fail "$package is not installed: $(tail -n 20 "$tmp/apt.log")"
done
in_root pixva --version | grep -q "^pixva " || fail "pixva does not start in the fresh root"
in_root pixva-cli --version | grep -q "^pixva-cli " || fail "pixva-cli does not start in the fresh root"
# Folders the dependencies share with the packages stay; everything else is the packages' alone.
alone=$tmp/alone
while read -r path; do
    [ -e "$fresh_root$path" ] || fail "apt installed no $path"
    owners=$(in_root dpkg-query -S "$path" | sed 's/: .*//; s/, /\n/g' | LC_ALL=C sort -u | tr '\n' ' ')
    case $owners in
        "pixva " | "pixva-dev " | "pixva pixva-dev ") echo "$path" >>"$alone" ;;
    esac
done <"$theirs"
[ -s "$alone" ] || fail "no file belongs to the packages alone"

in_root apt-get purge -y pixva pixva-dev >"$tmp/apt.log" 2>&1 ||
    fail "apt-get purge: $(tail -n 20 "$tmp/apt.log")"
for package in pixva pixva-dev; do
    status=$(in_root dpkg-query -W -f '${db:Status-Status}' "$package" 2>/dev/null || true)
    [ -z "$status" ] || [ "$status" = not-installed ] || fail "$package is $status after the purge"
done
left=$(while read -r path; do [ ! -e "$fresh_root$path" ] || echo "$path"; done <"$alone"
    find "$fresh_root/var/lib/dpkg/info" \( -name 'pixva.*' -o -name 'pixva-dev.*' \) -printf '/var/lib/dpkg/info/%f\n')
[ -z "$left" ] || fail "left behind by the purge: $left"
